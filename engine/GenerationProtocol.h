#pragma once

#include <atomic>
#include <cstdint>

/** The flags and counters the generation worker shares with the editor, the audio thread and the
    loop renders. Posting a request and quitting are called under the worker's mutex, so a worker
    between its check and its wait cannot miss them. */
class GenerationProtocol
{
public:
    static constexpr int32_t noRequest = -2;

    //==============================================================================
    void quit() noexcept
    {
        quitFlag = true;
        request = noRequest;
        prefetchCancel = true;
    }
    bool quitting() const noexcept { return quitFlag.load(); }

    /** Queues a request for the lanes in the mask and stops a running pre-load. */
    void postRequest (int32_t newRequest, uint32_t laneMask) noexcept
    {
        announceLanes (laneMask);
        request = newRequest;
        prefetchCancel = true;
    }
    /** The mask before the serial: the audio thread takes the mask once it sees a new serial. */
    void announceLanes (uint32_t laneMask) noexcept
    {
        pendingLaneMask.fetch_or (laneMask);
        requestSerialValue.fetch_add (1);
    }
    int32_t pendingRequest() const noexcept { return request.load(); }
    int32_t takeRequest() noexcept { return request.exchange (noRequest); }

    uint32_t requestSerial() const noexcept { return requestSerialValue.load (std::memory_order_acquire); }
    uint32_t completedSerial() const noexcept { return completedSerialValue.load (std::memory_order_acquire); }
    /** Released after publishing the request's result. */
    void publishCompleted (uint32_t serial) noexcept { completedSerialValue.store (serial, std::memory_order_release); }
    /** Both serials at one value, as after that many requests. */
    void restartSerialsAt (uint32_t serial) noexcept
    {
        requestSerialValue.store (serial);
        completedSerialValue.store (serial);
    }
    uint32_t pendingLanes() const noexcept { return pendingLaneMask.load(); }
    /** Taken by the audio thread once per new serial. */
    uint32_t takePendingLanes() noexcept { return pendingLaneMask.exchange (0); }

    //==============================================================================
    void askRerender() noexcept { rerenderFlag = true; }
    bool rerenderPending() const noexcept { return rerenderFlag.load(); }
    bool takeRerender() noexcept { return rerenderFlag.exchange (false); }

    void cancelPrefetch() noexcept { prefetchCancel = true; }
    void beginPrefetch() noexcept { prefetchCancel = false; }
    bool prefetchCancelled() const noexcept { return prefetchCancel.load(); }
    const std::atomic<bool>* prefetchCancelFlag() const noexcept { return &prefetchCancel; }

    /** Swing of the running pre-load; -1 when none. */
    void setPrefetchSwing (float swing) noexcept { prefetchSwingValue = swing; }
    float prefetchSwing() const noexcept { return prefetchSwingValue.load(); }

    /** Loop renders anticipate generation's tuning reset while this is set. */
    void setGenerationRendering (bool rendering) noexcept { renderingFlag = rendering; }
    bool generationRendering() const noexcept { return renderingFlag.load(); }

    void setStage (const char* stageName) noexcept { stageValue = stageName; }
    const char* stage() const noexcept { return stageValue.load(); }

    /** The editor refreshes when the count of finished passes changes. */
    void noteCompletedPass() noexcept { completedPassCount.fetch_add (1); }
    int32_t completedPasses() const noexcept { return completedPassCount.load(); }

    /** Style and fills drawn ahead for the next generation; the style is -1 when none is drawn. */
    void drawNext (int32_t style, bool fills) noexcept
    {
        nextFills = fills;
        nextStyle = style;
    }
    int32_t pendingStyle() const noexcept { return nextStyle.load(); }
    bool pendingFills() const noexcept { return nextFills.load(); }
    int32_t takePendingStyle() noexcept { return nextStyle.exchange (-1); }

private:
    std::atomic<bool> quitFlag { false };
    std::atomic<int32_t> request { noRequest };
    std::atomic<bool> rerenderFlag { false };
    std::atomic<bool> prefetchCancel { false };
    std::atomic<const char*> stageValue { "idle" };
    std::atomic<uint32_t> completedSerialValue { 0 };
    std::atomic<uint32_t> requestSerialValue { 0 };
    std::atomic<uint32_t> pendingLaneMask { 0 };
    std::atomic<bool> renderingFlag { false };
    std::atomic<float> prefetchSwingValue { -1.0f };
    std::atomic<int32_t> completedPassCount { 0 };
    std::atomic<int32_t> nextStyle { -1 };
    std::atomic<bool> nextFills { false };
};
