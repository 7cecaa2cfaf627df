// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/length_source.h"

#include <QObject>
#include <mutex>
#include <system_error>
#include <thread>

namespace korrivel::platform {
namespace {

// What a measuring thread shares with the source that started it. The source can go while the
// thread still waits in stat; the thread then finds no receiver and its answer is dropped.
struct Channel
{
    std::mutex mutex;
    QObject *receiver = nullptr; // lives on the asking thread; null once the source is gone
};

class ThreadedLengthSource final : public LengthSource
{
public:
    explicit ThreadedLengthSource(Measure measure)
        : m_measure(std::move(measure)), m_channel(std::make_shared<Channel>())
    {
        m_channel->receiver = &m_receiver;
    }
    ~ThreadedLengthSource() override
    {
        const std::lock_guard lock(m_channel->mutex);
        m_channel->receiver = nullptr;
    }
    ThreadedLengthSource(const ThreadedLengthSource &) = delete;
    ThreadedLengthSource &operator=(const ThreadedLengthSource &) = delete;

    void measure(const QString &path, const Answer &answer) override
    {
        auto work = [measure = m_measure, channel = m_channel, path, answer]() {
            const FileLength length = measure(path);
            const std::lock_guard lock(channel->mutex);
            if (channel->receiver)
                QMetaObject::invokeMethod(
                    channel->receiver, [answer, length] { answer(length); }, Qt::QueuedConnection);
        };
        try {
            // Detached: on the way out nothing joins a thread that may never come back.
            std::thread(std::move(work)).detach();
        } catch (const std::system_error &) {
            // No thread to be had (a process limit): this check learns nothing, as when the
            // file cannot be measured, and the next one tries again.
            QMetaObject::invokeMethod(
                &m_receiver, [answer] { answer(FileLength::unmeasurable()); },
                Qt::QueuedConnection);
        }
    }

private:
    Measure m_measure;
    QObject m_receiver;
    std::shared_ptr<Channel> m_channel;
};

} // namespace

std::unique_ptr<LengthSource> makeThreadedLengthSource(Measure measure)
{
    return std::make_unique<ThreadedLengthSource>(std::move(measure));
}

} // namespace korrivel::platform
