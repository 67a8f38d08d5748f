// The text widgets' cost: the text pipeline with its formatter codes over 10,000 texts of
// mixed formats (no display), and one drawing of 500 text and film-strip buttons of a
// window on the offscreen platform after each took a new value. Prints the time per text
// and the time of the whole drawing (targets: under 2 us a text, under 10 ms the 500).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/heap.h"
#include "views/textcontrols.h"
#include "views/textstyle.h"
#include "views/viewwindow.h"

namespace {

using CLOCK = std::chrono::steady_clock;

double since(CLOCK::time_point start) {
  return std::chrono::duration<double, std::micro>(CLOCK::now() - start).count();
}

struct KIND {
  const char* format;
  const char* colours;
  const char* font;
};
const KIND kinds[] = {
    {nullptr, nullptr, nullptr},
    {"{#}%d", "f:ffff00~000000,b:0", "H:20,X:0,Y:6,A:C,F:Arial"},
    {"%.1f", "f:ff,h:00ff00", "H:14,A:R"},
    {"{SMT}%d", nullptr, "H:12"},
    {"{Px}%d", "f:ffffff,b:202020", nullptr},
    {"{AL}%20d", nullptr, nullptr},
    {"{Gk}%d", "t:ff0000", "A:C"},
    {"{MP}", nullptr, nullptr},
    {"{&}%3d dB", "f:00ff00,t:ffff00,F:ff0000", "H:16,A:C"},
    {"Retry", nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  plat::keepfreedheap();  // as the console program does at its start
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  // ---- The pipeline over 10,000 texts, three rounds ----
  constexpr int TEXTS = 10000;
  std::vector<TEXTSTYLE> styles(TEXTS);
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = CLOCK::now();
    for (int k = 0; k < TEXTS; ++k) {
      const KIND& kind = kinds[k % std::size(kinds)];
      STYLEINPUT in;
      in.format = kind.format;
      in.colours = kind.colours;
      in.font = kind.font;
      styles[k].value = k * 7 + round;
      runtextpipeline(styles[k], in);
    }
    best = std::min(best, since(start));
  }
  std::printf("pipeline and formatter: %.3f us a text (10,000 mixed texts, best of 5)\n",
              best / TEXTS);

  // ---- 500 buttons drawn after a change each ----
  QImage strip(75, 50, QImage::Format_RGB32);
  {
    QPainter p(&strip);
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 2; ++r) p.fillRect(c * 25, r * 25, 25, 25, QColor(c * 80, r * 100, 50));
    }
  }
  putskinimage("BMP_BENCH_25_25", strip);
  QWidget window;
  window.resize(1000, 500);
  std::vector<VIEWCONTROL*> controls;
  for (int k = 0; k < 500; ++k) {
    const int x = (k % 25) * 40, y = (k / 25) * 25;
    if (k % 2 == 0) {
      auto* t = new TEXTBUTN(&window, nullptr, false);
      t->setGeometry(x, y, 38, 22);
      controls.push_back(t);
    } else {
      auto* b = new BMPBUTN(&window, nullptr, CONTROL_BUTTON);
      b->loadstrip("BMP_BENCH_25_25", 25, 25);
      b->setGeometry(x, y, 25, 25);
      controls.push_back(b);
    }
  }
  window.show();
  QApplication::processEvents();
  std::vector<double> times;
  for (int round = 0; round < 20; ++round) {
    const auto start = CLOCK::now();
    for (VIEWCONTROL* c : controls) c->setdrawnvalue(round + 1);
    window.repaint();
    times.push_back(since(start));
  }
  // The parts: the values taken alone, and a texts-only and a buttons-only window drawn.
  double take = 1e30, texts = 1e30, buttons = 1e30;
  for (int round = 0; round < 5; ++round) {
    auto start = CLOCK::now();
    for (VIEWCONTROL* c : controls) c->setdrawnvalue(100 + round);
    take = std::min(take, since(start));
    for (int k = 0; k < 500; ++k) controls[k]->setVisible(k % 2 == 0);
    start = CLOCK::now();
    window.repaint();
    texts = std::min(texts, since(start));
    for (int k = 0; k < 500; ++k) controls[k]->setVisible(k % 2 == 1);
    start = CLOCK::now();
    window.repaint();
    buttons = std::min(buttons, since(start));
    for (VIEWCONTROL* c : controls) c->setVisible(true);
  }
  std::printf("  of which: values taken %.2f ms, 250 texts drawn %.2f ms, 250 buttons drawn %.2f ms\n",
              take / 1000.0, texts / 1000.0, buttons / 1000.0);
  std::sort(times.begin(), times.end());
  std::printf("500 text and film-strip buttons changed and drawn: median %.2f ms, worst %.2f ms\n",
              times[times.size() / 2] / 1000.0, times.back() / 1000.0);
  return 0;
}
