#include "library/IndexCacheWriter.h"

#include "engine/LogFile.h"
#include "library/IndexCacheFile.h"
#include "library/SafeFileAccess.h"
#include "platform/ModulePinning.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
/** Shared by every processor in the process. Never destroyed: a detached writer may still be
    using it while the process runs its static destructors. */
struct WriterState
{
    std::mutex mutex;
    std::unique_ptr<std::string> waitingText;   // guarded by mutex
    std::atomic<bool> indexWriteInProgress { false };
};

WriterState& writerState()
{
    static auto* state = new WriterState();
    return *state;
}

void runWriter (std::unique_ptr<std::string> text)
{
    auto& state = writerState();
    for (;;)
    {
        try
        {
            if (auto& hook = IndexCacheWriter::beforeWriteHookForTesting())
                hook();
        }
        catch (...)
        {
        }

        writeIndexCacheText (*text);

        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.waitingText == nullptr)
        {
            state.indexWriteInProgress = false;
            return;
        }
        text = std::move (state.waitingText);
    }
}
} // namespace

bool writeIndexCacheText (const std::string& text)
{
    try
    {
        return replaceFileAtomically (getIndexCacheFile(), text.data(), text.size());
    }
    catch (...)
    {
        return false;
    }
}

void IndexCacheWriter::save (std::string text)
{
    auto& state = writerState();
    auto owned = std::make_unique<std::string> (std::move (text));
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.indexWriteInProgress)
        {
            state.waitingText = std::move (owned);
            return;
        }
        state.indexWriteInProgress = true;
        state.waitingText.reset();   // older than this text
    }

    // A detached writer may outlive the processor; without a pinned module it could run code
    // that has been unloaded, so then the text is written here instead.
    if (! pinModuleInMemory())
    {
        runWriter (std::move (owned));
        return;
    }

    try
    {
        std::thread ([t = owned.get()] { runWriter (std::unique_ptr<std::string> (t)); }).detach();
        owned.release();
    }
    catch (...)
    {
        {
            const std::lock_guard<std::mutex> lock (state.mutex);
            state.indexWriteInProgress = false;
            state.waitingText.reset();
        }
        LogFile::append (LogFile::defaultLocation(), "INDEX CACHE writer could not start; the cache is saved later");
    }
}

bool IndexCacheWriter::isWriting() noexcept
{
    return writerState().indexWriteInProgress.load();
}

void IndexCacheWriter::waitUntilIdle()
{
    while (isWriting())
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

std::function<void()>& IndexCacheWriter::beforeWriteHookForTesting()
{
    static auto* hook = new std::function<void()>();
    return *hook;
}
