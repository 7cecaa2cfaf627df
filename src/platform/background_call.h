// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace korrivel::platform {

// One call that may wait on the file system for a long time (a stalled share), made on a
// thread of its own so that the windows never wait for it. The asking thread may wait for it
// a little (waitFor()); a result that comes later is given to then() on the asking thread,
// through its event loop, unless the asker has dropped it (drop()) or taken it already. The
// thread is detached: one that never comes back holds up no exit.
template <typename Result>
class BackgroundCall : public std::enable_shared_from_this<BackgroundCall<Result>>
{
public:
    using Then = std::function<void(Result)>;

    // Starts work; nullptr when no thread can be had (the caller then does without, or makes
    // the call itself). receiver lives on the asking thread and must outlive the call, or
    // drop() it first.
    static std::shared_ptr<BackgroundCall> start(std::function<Result()> work, QObject *receiver,
                                                 Then then)
    {
        auto call = std::shared_ptr<BackgroundCall>(new BackgroundCall(receiver, std::move(then)));
        try {
            std::thread([call, work = std::move(work)] { call->give(work()); }).detach();
        } catch (const std::system_error &) {
            return nullptr;
        }
        return call;
    }

    // The result, if it comes within timeout; then() is not called for it.
    std::optional<Result> waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_answered.wait_for(lock, timeout, [this] { return m_result.has_value(); });
        if (!m_result)
            return std::nullopt;
        m_receiver = nullptr; // taken here
        return std::exchange(m_result, std::nullopt);
    }

    // No result is given any more.
    void drop()
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    BackgroundCall(QObject *receiver, Then then) : m_receiver(receiver), m_then(std::move(then)) {}

    void give(Result result)
    {
        const std::lock_guard lock(m_mutex);
        m_result = std::move(result);
        m_answered.notify_all();
        if (!m_receiver)
            return;
        // The result goes with the event; the call keeps it only for a waiter.
        QMetaObject::invokeMethod(
            m_receiver,
            [call = this->shared_from_this(), then = m_then] {
                std::optional<Result> result;
                {
                    const std::lock_guard relock(call->m_mutex);
                    if (!call->m_receiver)
                        return; // dropped or taken meanwhile
                    call->m_receiver = nullptr;
                    result = std::exchange(call->m_result, std::nullopt);
                }
                if (result)
                    then(std::move(*result));
            },
            Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::condition_variable m_answered;
    QObject *m_receiver; // null once dropped or taken
    Then m_then;
    std::optional<Result> m_result;
};

} // namespace korrivel::platform
