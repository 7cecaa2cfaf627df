// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/length_source.h"

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <tuple>

namespace korrivel::platform {
namespace {

// A stat and an answer need little stack: a small one leaves room for threads where a limit on
// memory (ulimit -v) would refuse the usual 8 MiB, the program's own and Qt's alike.
constexpr size_t kStackBytes = size_t(512) * 1024;

// Runs work on a detached thread of its own: on the way out nothing joins a thread that may
// never come back. 0, or the errno of the failure.
int startDetached(std::function<void()> work)
{
    pthread_attr_t attributes;
    if (const int failed = ::pthread_attr_init(&attributes); failed != 0)
        return failed;
    int failed = ::pthread_attr_setstacksize(&attributes, kStackBytes);
    if (failed == 0)
        failed = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    pthread_t thread{};
    if (failed == 0) {
        failed = ::pthread_create(
            &thread, &attributes,
            [](void *argument) -> void * {
                const std::unique_ptr<std::function<void()>> run(
                    static_cast<std::function<void()> *>(argument));
                (*run)();
                return nullptr;
            },
            owned.get());
    }
    ::pthread_attr_destroy(&attributes);
    if (failed == 0)
        std::ignore = owned.release(); // the thread's now
    return failed;
}

// What a measuring thread shares with the source that started it. The source can go while the
// thread still waits in stat; the thread then finds no receiver and its answer is dropped.
struct Channel
{
    std::mutex mutex;
    QObject *receiver = nullptr; // lives on the asking thread; null once the source is gone
};

// The thread that stands by: it takes the checks one after another, for as long as the
// process runs. Detached like the others, so that a stat that never returns holds up no exit.
class StandbyThread
{
public:
    // False when not even this one thread could be made.
    bool start()
    {
        return startDetached([queue = m_queue] { queue->run(); }) == 0;
    }
    ~StandbyThread() { m_queue->stop(); }
    StandbyThread() = default;
    StandbyThread(const StandbyThread &) = delete;
    StandbyThread &operator=(const StandbyThread &) = delete;

    void post(std::function<void()> work) { m_queue->post(std::move(work)); }

private:
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> work;
        bool stopped = false;

        void post(std::function<void()> next)
        {
            {
                const std::lock_guard lock(mutex);
                work.push_back(std::move(next));
            }
            ready.notify_one();
        }
        void stop()
        {
            {
                const std::lock_guard lock(mutex);
                stopped = true;
                work.clear();
            }
            ready.notify_one();
        }
        void run()
        {
            for (;;) {
                std::function<void()> next;
                {
                    std::unique_lock lock(mutex);
                    ready.wait(lock, [this] { return stopped || !work.empty(); });
                    if (stopped)
                        return;
                    next = std::move(work.front());
                    work.pop_front();
                }
                next();
            }
        }
    };
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

QString reasonOf(int error)
{
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

class ThreadedLengthSource final : public LengthSource
{
public:
    explicit ThreadedLengthSource(Measure measure)
        : m_measure(std::move(measure)), m_channel(std::make_shared<Channel>())
    {
        m_channel->receiver = &m_receiver;
        m_hasStandby = m_standby.start();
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
        const int failed = startDetached(work);
        if (failed == 0) {
            m_failure.clear();
            return;
        }
        if (m_hasStandby) {
            m_standby.post(std::move(work));
            return;
        }
        // Not even the thread made at the start: the watch cannot measure, and says why.
        m_failure = QStringLiteral("監視用のスレッドを作れません（%1）。").arg(reasonOf(failed));
        QMetaObject::invokeMethod(
            &m_receiver, [answer] { answer(FileLength::unmeasurable()); }, Qt::QueuedConnection);
    }

    QString failure() const override { return m_failure; }

private:
    Measure m_measure;
    QObject m_receiver;
    std::shared_ptr<Channel> m_channel;
    StandbyThread m_standby;
    bool m_hasStandby = false;
    QString m_failure;
};

} // namespace

std::unique_ptr<LengthSource> makeThreadedLengthSource(Measure measure)
{
    return std::make_unique<ThreadedLengthSource>(std::move(measure));
}

} // namespace korrivel::platform
