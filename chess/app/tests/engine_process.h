// The built program as a child on pipes, for the end-to-end tests: lines go
// in, every output line is collected by a reader thread, and a test waits for
// the line it expects (never a fixed sleep where a reply can be awaited).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"

namespace apptest {

class EngineProcess {
public:
    explicit EngineProcess(const std::vector<std::string>& args = {}, const std::string& workDir = "") {
        started_ = child_.Start(VELMORA_EXE, args, workDir) == torvbase::platform::StartResult::Started;
        if (started_)
            reader_ = std::thread([this] { Pump(); });
    }
    ~EngineProcess() {
        child_.Stop(2000, 1000);
        if (reader_.joinable())
            reader_.join();
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool Started() const { return started_; }
    int Pid() const { return child_.Pid(); }

    bool Send(const std::string& line) {
        std::string text = line + "\n";
        return child_.WriteInput(text.data(), text.size());
    }
    void CloseInput() { child_.CloseInput(); }

    // Waits for the first line, after the ones already consumed, for which
    // match is true; lines before it are consumed too.  Empty optional-like
    // result: found is false on time-out or end of output.
    bool WaitFor(const std::function<bool(const std::string&)>& match, std::string* line = nullptr,
                 int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (next_ < lines_.size()) {
                const std::string& l = lines_[next_++];
                if (match(l)) {
                    if (line)
                        *line = l;
                    return true;
                }
            }
            if (ended_)
                return false;
            if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && next_ >= lines_.size())
                return false;
        }
    }
    bool WaitForLine(const std::string& exact, int timeoutMs = 20000) {
        return WaitFor([&](const std::string& l) { return l == exact; }, nullptr, timeoutMs);
    }
    bool WaitForPrefix(const std::string& prefix, std::string* line = nullptr, int timeoutMs = 20000) {
        return WaitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, line, timeoutMs);
    }

    // Waits until the output has ended (the process closed it).
    bool WaitForEnd(int timeoutMs = 10000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
    }
    bool HasExited() { return child_.HasExited(); }

    // Every line seen so far (consumed or not).
    std::vector<std::string> AllLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<std::string>(lines_.begin(), lines_.end());
    }
    // Lines not yet consumed by a wait.
    std::vector<std::string> PendingLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<std::string>(lines_.begin() + static_cast<long>(next_), lines_.end());
    }

private:
    void Pump() {
        char buffer[4096];
        std::string partial;
        for (;;) {
            long n = child_.ReadOutput(buffer, sizeof buffer, 50);
            if (n < 0)
                break;
            if (n == 0)
                continue;
            partial.append(buffer, static_cast<size_t>(n));
            size_t nl;
            while ((nl = partial.find('\n')) != std::string::npos) {
                std::string line = partial.substr(0, nl);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                partial.erase(0, nl + 1);
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
                cv_.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!partial.empty())
            lines_.push_back(partial);
        ended_ = true;
        cv_.notify_all();
    }

    torvbase::platform::ChildProcess child_;
    bool started_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> lines_;
    size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace apptest
