/*
 * Run queues a job and waits on it, while a single thread takes jobs in order and posts their
 * results. The queue has its own mutex, and each job another for its state, so waiting on one job
 * does not block queueing. That state settles whether a timed-out job is dropped or left to
 * finish.
 */
#include "SerialWriter.h"

#include <memory>

namespace tarvelon::usbbridge {

struct SerialWriter::Job
{
    std::function<int()> work;
    std::mutex mutex;
    std::condition_variable done;
    enum class State { Waiting, Running, Done, Abandoned } state = State::Waiting;
    int result = 0;
};

SerialWriter::SerialWriter()
{
    m_thread = std::thread([this] {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
                // Empty here means stopping; while jobs remain, the stop flag does not end the
                // loop.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            {
                std::lock_guard lock(job->mutex);
                if (job->state == Job::State::Abandoned)
                    continue;
                job->state = Job::State::Running;
            }
            // Runs with neither mutex held, so a blocked transfer does not keep its caller from
            // timing out.
            const int result = job->work();
            {
                std::lock_guard lock(job->mutex);
                job->result = result;
                job->state = Job::State::Done;
            }
            job->done.notify_all();
        }
    });
}

SerialWriter::~SerialWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    m_thread.join();
}

std::optional<int> SerialWriter::Run(std::function<int()> work, std::chrono::milliseconds limit)
{
    // Shared with the queue, so the job outlives a caller that gives up while it is running.
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(job);
    }
    m_ready.notify_one();
    std::unique_lock lock(job->mutex);
    if (job->done.wait_for(lock, limit, [&] { return job->state == Job::State::Done; }))
        return job->result;
    // Decided under the job's lock, so the writer either has begun it or never will.
    if (job->state == Job::State::Waiting)
        job->state = Job::State::Abandoned;
    return std::nullopt;
}

} // namespace tarvelon::usbbridge
