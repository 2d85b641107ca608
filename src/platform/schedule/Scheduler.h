// Runs timed routines and repeating invocations for the frame loop.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quibbet/Routine.h"

namespace qb {

class Component;

class Scheduler {
public:
    ~Scheduler();

    /// Runs the routine's first step now and keeps it if it waits.
    RoutineHandle start(Component& owner, Routine routine, std::uint64_t frame, double time);
    void stop(RoutineHandle h);
    void stopAll(const Component* owner);
    bool running(RoutineHandle h) const;
    /// Resumes every routine whose wait is over (routines that began waiting in this frame wait on).
    void resumeDue(std::uint64_t frame, double time);
    std::size_t count() const;
    /// Engine time at which the earliest waiting routine or repeating invocation is due: `time`
    /// itself when one waits for a frame or another routine, +infinity when nothing waits. Lets a
    /// window sleep while idle and still wake when a timed routine is due.
    double nextDue(double time) const;

    void invokeRepeating(Component& owner, const std::string& op, double firstAt, double period);
    void cancelInvokes(const Component* owner);
    void runDueInvokes(double time);

    /// Drops everything (scene teardown of the engine).
    void clear();

private:
    struct Entry {
        std::uint64_t id;
        Component* owner;
        std::weak_ptr<Component> alive;
        Routine::Handle h;
        std::uint64_t waitFrame = 0;
        double resumeAt = 0.0;
        bool dead = false;
        bool running = false;
    };
    struct Invoke {
        Component* owner;
        std::weak_ptr<Component> alive;
        std::string op;
        double nextAt;
        double period;
        bool dead = false;
    };
    // Returns false when the routine finished or failed.
    bool step(Entry& e, std::uint64_t frame, double time);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<Invoke> invokes_;
    std::uint64_t nextId_ = 1;
    int depth_ = 0;
};

}  // namespace qb
