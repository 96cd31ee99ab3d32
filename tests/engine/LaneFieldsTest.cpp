#include "engine/LaneFields.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

// Two fields under one attribute name would overwrite each other in the saved element, and a
// hand-read field without its reader would be called through a null pointer on load.
TEST (LaneFields, savedAttributesHaveOneNameEachAndTheirReaders)
{
    std::set<std::string> names { "channel", "preparedCategory", "preparedSubtype" };   // written apart from the table
    forEachLaneField ([&] (const auto& field) {
        if constexpr (std::decay_t<decltype (field)>::saved)
        {
            const auto& a = field.attribute;
            ASSERT_NE (a.name, nullptr);
            EXPECT_TRUE (names.insert (a.name).second) << a.name;
            EXPECT_EQ (a.read == LaneRead::byHand, a.reader != nullptr) << a.name;
        }
    });
}
