// A probe preloaded into a built program (LD_PRELOAD): it takes the program's place as main,
// after the program's own static set-up, resolves the selection button exports by name in the
// program, drives them through the table of cases against real tool buttons and writes what it
// found to the file named by JUX_SELBUTTONS_PROBE_OUT. It then makes each routine fail once (on
// an object without the properties), so that the program's error sink reports it, and ends the
// program without the program's main having run. Without the variable the program runs as usual.
//
// The programs are position-independent executables, which glibc does not dlopen; this is how a
// test reaches their exports.

#include <dlfcn.h>
#include <link.h>

#include <QApplication>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "tests/base/selbuttons/SelectionButtonCases.h"

namespace {

using TMain = int (*)(int, char**, char**);
TMain gProgramMain = nullptr;

// Where Name is defined: "main" (the program), "elsewhere" or "missing".
const char* Where(void* Fn) {
  if (!Fn) return "missing";
  Dl_info info{};
  link_map* defining = nullptr;
  if (!dladdr1(Fn, &info, reinterpret_cast<void**>(&defining), RTLD_DL_LINKMAP)) return "elsewhere";
  link_map* program = nullptr;
  void* self = dlopen(nullptr, RTLD_NOW);
  if (!self || dlinfo(self, RTLD_DI_LINKMAP, &program) != 0) return "elsewhere";
  return defining == program ? "main" : "elsewhere";
}

template <typename F>
F Resolve(std::ofstream& Out, const char* Name) {
  void* fn = dlsym(RTLD_DEFAULT, Name);
  Out << "resolved " << Name << ' ' << Where(fn) << '\n';
  return reinterpret_cast<F>(fn);
}

int Probe(int Argc, char** Argv, const char* OutName) {
  std::ofstream out(OutName);
  auto set = Resolve<TSetAuswahlButtonFn>(out, "SetAuswahlButton");
  auto setFalse = Resolve<TSetAuswahlButtonFalseFn>(out, "SetAuswahlButtonFalse");
  auto get = Resolve<TGetAuswahlButtonFn>(out, "GetAuswahlButton");
  if (!set || !setFalse || !get) return 3;
  {
    QApplication app(Argc, Argv);
    QToolButton first, second, third;
    const selcases::TButtons buttons{&first, &second, &third};
    size_t i = 0;
    for (const auto& c : selcases::GetCases())
      out << "get " << i++ << ' ' << int(selcases::RunGet(get, c, buttons)) << '\n';
    i = 0;
    for (const auto& c : selcases::SetCases())
      out << "set " << i++ << ' ' << selcases::RunSet(set, c, buttons) << '\n';
    i = 0;
    for (const auto& c : selcases::SetFalseCases())
      out << "setfalse " << i++ << ' ' << selcases::RunSet(setFalse, c, buttons) << '\n';
  }
  QObject bare;
  QObject* ref = &bare;
  set(&ref, &ref, &ref, 0);
  setFalse(&ref, &ref, &ref, 0);
  out << "failed get " << int(get(&bare, &bare, &bare)) << '\n';
  out << "done\n";
  return out.good() ? 0 : 4;
}

int ProbeMain(int Argc, char** Argv, char** Env) {
  const char* outName = std::getenv("JUX_SELBUTTONS_PROBE_OUT");
  if (!outName || !*outName) return gProgramMain(Argc, Argv, Env);
  return Probe(Argc, Argv, outName);
}

}  // namespace

// Takes the program's start: the real one runs the program's static set-up and then ProbeMain.
extern "C" __attribute__((visibility("default"))) int __libc_start_main(TMain Main, int Argc,
                                                                        char** Argv, void (*Init)(),
                                                                        void (*Fini)(),
                                                                        void (*RtldFini)(),
                                                                        void* StackEnd) {
  using TStart = int (*)(TMain, int, char**, void (*)(), void (*)(), void (*)(), void*);
  auto start = reinterpret_cast<TStart>(dlsym(RTLD_NEXT, "__libc_start_main"));
  if (!start) std::abort();
  gProgramMain = Main;
  return start(&ProbeMain, Argc, Argv, Init, Fini, RtldFini, StackEnd);
}
