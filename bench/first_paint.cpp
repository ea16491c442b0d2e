// Times a program's start to a painted window, watched from outside on an X server: starts
// the program, finds its top-level window by caption, and reads the window's pixels until
// they show the picture (blue ink on white paper, as the curve picture and the bare window
// both draw it). Prints, in seconds from the start: when the window first showed, when it
// first showed painted, and how long it showed unpainted (0 when the first frame seen was
// already painted). Ends the program once it is painted.
//
// usage: bench_first_paint CAPTION PROGRAM [ARGUMENT...]     (DISPLAY names the X server)
// exit status: 0 painted, 1 the window never showed painted within 60 s, 2 usage or X.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A viewable window with this caption among the root's children and their children (wine's
// top-level windows sit in frames of their own when a window manager is there).
Window Find(Display* display, Window under, const char* caption, int depth = 0) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root_return, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && !found;) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, caption) == 0) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
          found = children[i];
      }
      XFree(name);
    }
    if (!found && depth < 1) found = Find(display, children[i], caption, depth + 1);
  }
  if (children) XFree(children);
  return found;
}

// Whether the window's pixels show the picture: some blue ink, and white paper over at
// least a third of the window.
bool Painted(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  long ink = 0, paper = 0;
  for (int row = 0; row < attributes.height; ++row) {
    for (int col = 0; col < attributes.width; ++col) {
      const unsigned long pixel = XGetPixel(image, col, row);
      const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                b = static_cast<int>(pixel & 0xFF);
      if (r > 245 && g > 245 && b > 245) ++paper;
      else if (r < 60 && g < 60 && b > 150) ++ink;
    }
  }
  XDestroyImage(image);
  const long area = static_cast<long>(attributes.width) * attributes.height;
  return ink >= 50 && paper * 3 >= area;
}

// Windows come and go while they are looked at (wine's own among them): a request about one
// that has gone is no failure.
int IgnoreGone(Display*, XErrorEvent*) { return 0; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_first_paint CAPTION PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bench_first_paint: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreGone);
  const char* caption = argv[1];
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::fprintf(stderr, "bench_first_paint: cannot start %s\n", argv[2]);
    return 2;
  }
  double shown = -1, painted = -1;
  while (Since(start) < 60) {
    const Window window = Find(display, DefaultRootWindow(display), caption);
    if (window) {
      const double now = Since(start);
      if (shown < 0) shown = now;
      if (Painted(display, window)) {
        painted = now;
        break;
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  if (pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(display);
  if (painted < 0) {
    std::fprintf(stderr, "bench_first_paint: \"%s\" never showed painted\n", caption);
    return 1;
  }
  // A window first seen painted showed no unpainted frame to anyone looking.
  std::printf("%.3f %.3f %.3f\n", shown, painted, painted - shown);
  return 0;
}
