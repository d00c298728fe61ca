#pragma once
// The stack of another thread of the program, for the report of a thread that hangs. The asking
// thread sends that thread a real-time signal of its own; the handler, async-signal-safe, walks
// its own stack into a buffer made beforehand and posts a semaphore; the asker waits for it,
// bounded, and names the frames afterwards, outside the handler. For programs only: a library
// leaves its host's signals alone.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <vector>

// Installs the handler once per process, on the calling thread's behalf (later calls change
// nothing). False when the signal has a handler of someone else's already: then no thread is asked.
bool InstallThreadStackSignal();

// The calling thread's id, as ThreadStack takes it.
pid_t CurrentThreadId();

struct TThreadStack {
  bool Answered = false;            // the thread ran the handler in time
  std::vector<const void*> Frames;  // innermost first, from the interrupted instruction on
};

// The raw stack of thread Tid of this process. Waits at most Wait for the answer; not answered
// when the handler is not installed, the thread is gone or does not take the signal in time (its
// signals blocked, or stuck where no signal reaches it). One asker at a time; others wait.
TThreadStack ThreadStack(pid_t Tid, std::chrono::milliseconds Wait);

// Shared with the fatal-signal handler: the interrupted instruction of a handler's context
// (nullptr when unknown), and the frames of a stack walked in a handler from that instruction on,
// without the handler's own frames and the kernel's return trampoline (all of them when the
// instruction is not among them), up to the first null entry.
const void* InterruptedPc(const void* Context);
std::vector<const void*> FramesFrom(const void* const* Frames, std::size_t Count, const void* Pc);
