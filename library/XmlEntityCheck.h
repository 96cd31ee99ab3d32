#pragma once

#include <cstddef>

/** True when every '&' of an XML text begins a well-formed reference: &amp; &lt; &gt; &quot;
    &apos;, &#digits; or &#xhex;. The framework's parser can loop without end on a malformed one,
    so readers of outside XML refuse such text before parsing it; the writers make none. */
bool hasOnlyWellFormedEntities (const char* text, size_t length) noexcept;
