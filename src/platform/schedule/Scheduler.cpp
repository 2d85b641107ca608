/*
 * Runs coroutines and repeating named operations on behalf of components. The frame loop passes in
 * frame number and time; resumeDue and runDueInvokes then run what is due, and step records what a
 * routine waits for next. Stopping only sets a dead flag, because the call may come from inside a
 * routine or operation that one of the loops is running. depth_ counts those nested runs, and
 * compact does the actual erasing.
 */
#include "platform/schedule/Scheduler.h"

#include <algorithm>
#include <limits>

#include "quibbet/Registry.h"
#include "platform/core/Failure.h"
#include "quibbet/Log.h"
#include "quibbet/Component.h"
#include "quibbet/Ref.h"

namespace qb {

namespace {
// Scaled time is summed from frame steps; this absorbs the rounding of that sum.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
    for (auto& e : entries_)
        if (e->h && !e->running) e->h.destroy();
    entries_.clear();
    invokes_.clear();
}

bool Scheduler::step(Entry& e, std::uint64_t frame, double time) {
    e.running = true;
    e.h.resume();
    e.running = false;
    auto& p = e.h.promise();
    if (p.error) {
        // The owner pointer is read only while the component lives, since the routine's own step
        // may have ended it.
        reportFailure(e.alive.expired() ? std::string("routine") : e.owner->typeName(), "routine", p.error);
        return false;
    }
    if (e.h.done() || e.dead) return false;
    // Remembering the frame keeps resumeDue from resuming the routine twice in one frame. A wait
    // of 0.5 s begun at time 2.0 is due at 2.5.
    e.waitFrame = frame;
    e.resumeAt = p.wait.kind == WaitRequest::Kind::Seconds ? time + p.wait.seconds : time;
    return true;
}

RoutineHandle Scheduler::start(Component& owner, Routine routine, std::uint64_t frame, double time) {
    if (!routine) return {};
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = &owner;
    e->alive = owner.ref<Component>().lock();
    e->h = routine.release();
    // The Entry sits on the heap, so this reference survives entries_ growing when the first step
    // starts further routines.
    Entry& ref = *e;
    entries_.push_back(std::move(e));  // registered first, so the first step can stop itself
    ++depth_;
    const bool keep = step(ref, frame, time);
    --depth_;
    if (!keep) ref.dead = true;
    // The id is copied out before compact, which may free the entry. A routine that ended in its
    // first step thus returns a handle for which running() is false.
    const RoutineHandle h{ref.id};
    if (depth_ == 0) compact();
    return h;
}

void Scheduler::stop(RoutineHandle h) {
    for (auto& e : entries_)
        if (e->id == h.id) e->dead = true;
    if (depth_ == 0) compact();
}

void Scheduler::stopAll(const Component* owner) {
    for (auto& e : entries_)
        if (e->owner == owner) e->dead = true;
    if (depth_ == 0) compact();
}

bool Scheduler::running(RoutineHandle h) const {
    for (auto& e : entries_)
        if (e->id == h.id) return !e->dead;
    // An id that is no longer listed has ended and been compacted away, so waiters may go on.
    return false;
}

std::size_t Scheduler::count() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += e->dead ? 0 : 1;
    return n;
}

double Scheduler::nextDue(double time) const {
    double due = std::numeric_limits<double>::infinity();
    for (auto& e : entries_) {
        if (e->dead) continue;
        if (e->h.promise().wait.kind != WaitRequest::Kind::Seconds) return time;
        due = std::min(due, e->resumeAt);
    }
    for (auto& v : invokes_)
        if (!v.dead && !v.alive.expired()) due = std::min(due, v.nextAt);
    return due;
}

void Scheduler::resumeDue(std::uint64_t frame, double time) {
    ++depth_;
    // Routines started during this loop are appended and, having waited in this frame,
    // are skipped by the frame test below.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Indexing and the heap-held Entry both matter: a resumed routine may append to entries_
        // and move the vector's storage.
        Entry& e = *entries_[i];
        if (e.dead) continue;
        if (e.alive.expired() || e.owner->isDestroyed()) { e.dead = true; continue; }
        if (e.waitFrame >= frame) continue;
        const WaitRequest& w = e.h.promise().wait;
        bool due = false;
        switch (w.kind) {
            case WaitRequest::Kind::Frame: due = true; break;
            // Ten steps of 0.1 sum to slightly less than 1.0; without the epsilon a one-second
            // wait would last a frame longer.
            case WaitRequest::Kind::Seconds: due = time + kTimeEpsilon >= e.resumeAt; break;
            // A waiter listed after the routine it waits for can resume in the same pass that ends
            // it; one listed before it resumes in a later frame.
            case WaitRequest::Kind::Routine: due = !running(RoutineHandle{w.routine}); break;
        }
        if (due && !step(e, frame, time)) e.dead = true;
    }
    --depth_;
    compact();
}

void Scheduler::compact() {
    auto it = std::remove_if(entries_.begin(), entries_.end(), [](const std::unique_ptr<Entry>& e) {
        // A coroutine may be destroyed only while suspended, so a running entry stays until a
        // later compact, even when dead.
        if (!e->dead || e->running) return false;
        e->h.destroy();
        return true;
    });
    entries_.erase(it, entries_.end());
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const Invoke& v) { return v.dead || v.alive.expired(); }),
                   invokes_.end());
}

void Scheduler::invokeRepeating(Component& owner, const std::string& op, double firstAt, double period) {
    invokes_.push_back(Invoke{&owner, owner.ref<Component>().lock(), op, firstAt, period});
}

void Scheduler::cancelInvokes(const Component* owner) {
    // Only marked here, as an operation may cancel its own repeats while runDueInvokes is going
    // through the list.
    for (auto& v : invokes_)
        if (v.owner == owner) v.dead = true;
}

void Scheduler::runDueInvokes(double time) {
    ++depth_;
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        if (invokes_[i].dead || invokes_[i].alive.expired()) continue;
        if (time + kTimeEpsilon < invokes_[i].nextAt) continue;
        // Owner and name are copied because the operation may add invocations and reallocate the
        // vector.
        Component* owner = invokes_[i].owner;
        const std::string op = invokes_[i].op;
        // A period of 0 still means "again next frame", never a tight loop.
        invokes_[i].nextAt = invokes_[i].period > 0 ? invokes_[i].nextAt + invokes_[i].period : time;
        // Like the invocations players know, these keep firing while the component is off.
        runGuarded(owner->typeName(), "invocation", [&] { Registry::instance().call(*owner, op, OpArg{}); });
    }
    --depth_;
    compact();
}

}  // namespace qb
