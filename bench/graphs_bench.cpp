// The drawn controls on the offscreen platform: one full drawing of an EQ graph of 480 x 320
// with eight bands (curves, sum, selection, grid and labels), and one drain of the views'
// dirty list that brings 96 segment meters their new values (each drawing what changed,
// then the window's repaint). Prints the median and the worst of many runs beside the
// targets (2 ms and 3 ms).
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "objects/casts.h"
#include "objects/lamps.h"
#include "objects/objectlayer.h"
#include "tests/support/linesource.h"
#include "views/drawncontrols.h"
#include "views/viewgui.h"
#include "views/views.h"
#include "views/viewwindow.h"

namespace {

using CLOCK = std::chrono::steady_clock;
constexpr int METERS = 96;
constexpr int RUNS = 400;

const char* CONSOLE = R"(HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=96 ) {
      OBJECT METER ( range=64 )
      OBJECT PEAK ( range=64 )
      OBJECT OVERLOAD ( range=2 )
    }
  }
  SECTION SELECT {
    OBJECT EQEXIST ( range=2 value=1 )
    OBJECT EQGRAPH
    SECTION EQBAND ( count=8 ) {
      OBJECT ON ( range=2 )
    }
  }
}
VIEW ( name=bench id=none class=CHILDW x=0 y=0 w=1600 h=1000 ) {
  SECTION WORK {
    SECTION CHAN {
      OBJECT METER {
        WIDGET ( class=VU x=(CHAN%32)*48 y=(CHAN/32)*300 w=40 h=290 p1=40 colours="f:ffd020,b:000028" )
      }
    }
  }
  SECTION SELECT {
    OBJECT EQGRAPH {
      WIDGET ( class=EQPIC x=1000 y=600 w=480 h=320 colours="B:101820,L:4060a0,G:2c3848,C:40ff80,S:ffb020,a:8090a0" )
    }
  }
}
)";

double ms(CLOCK::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void print(const char* what, std::vector<double>& t, double target) {
  std::sort(t.begin(), t.end());
  std::printf("%s: median %.3f ms, worst %.3f ms (target under %.0f ms)\n", what, t[t.size() / 2],
              t.back(), target);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  installobjectlayer();
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  core->init();
  QWidget mainwindow;
  mainwindow.resize(1600, 1000);
  VIEWHOST host;
  host.mainwindow = [] { return static_cast<QWidget*>(nullptr); };
  installviewfactories(host);
  try {
    LINESOURCE source(CONSOLE);
    core->parse(source);
    core->start();
  } catch (PROTOCOMPERR code) {
    std::printf("compile error %d\n", static_cast<int>(code));
    return 1;
  }
  core->hierarchyready = 1;
  app.processEvents();

  MSWWINDOW* window = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
  if (window == nullptr || window->window.isNull()) {
    std::printf("no view window\n");
    return 1;
  }
  window->window->show();
  EQGRAPH* graph = nullptr;
  std::vector<VUMETER*> meters;
  for (QObject* c : window->window->children()) {
    if (auto* g = dynamic_cast<EQGRAPH*>(c)) graph = g;
    if (auto* m = dynamic_cast<VUMETER*>(c)) meters.push_back(m);
  }
  if (graph == nullptr || meters.size() != METERS) {
    std::printf("controls missing\n");
    return 1;
  }

  // The EQ graph: eight bands of every kind, band 2 selected.
  static const EQGRAPHBAND bands[8] = {{1, 40, 0, 0.7, 0},    {1, 120, 4, 0.7, 1},
                                       {1, 400, -6, 1.2, 2},  {1, 1000, 5, 2.0, 2},
                                       {1, 2500, -3, 0.8, 2}, {1, 6000, 3, 0.7, 3},
                                       {1, 9000, 6, 4.0, 2},  {1, 16000, 0, 0.7, 4}};
  std::copy(std::begin(bands), std::end(bands), core->eqbands);
  core->eqbandsel = 2;
  graph->paintall();
  std::vector<double> eq;
  for (int run = 0; run < RUNS; ++run) {
    core->eqbands[3].gain = (run % 13) - 6;  // something changes, as the formatter writes
    const auto t0 = CLOCK::now();
    graph->setdrawnvalue(run);
    eq.push_back(ms(CLOCK::now() - t0));
  }
  print("EQ graph 480 x 320, 8 bands, one drawing", eq, 2);

  // 96 meters: new levels, peaks and overloads, then one drain draws them and the window
  // repaints once.
  std::vector<VIEWVU*> widgets;
  std::vector<AOBJECT*> objects;
  const int metertype = typeofpath("WORK/CHAN/METER");
  const int overtype = typeofpath("WORK/CHAN/OVERLOAD");
  for (int i = 0; i < METERS; ++i) {
    AOBJECT* o = core->getobject(metertype, i);
    objects.push_back(o);
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      if (auto* vu = dynamic_cast<SUBOBJECT_VIEW_VU*>(b)) widgets.push_back(vu->widget.get());
    }
  }
  std::mt19937 random(7);
  std::vector<double> drain;
  for (int run = 0; run < RUNS; ++run) {
    for (int i = 0; i < METERS; ++i) {
      objects[i]->value = static_cast<int32_t>(random() % 64);
      if (AOBJECT_METER* m = tometer(objects[i])) {
        m->peak1 = std::max(m->peak1 - 1, objects[i]->value);
      }
      core->getobject(overtype, i)->value = random() % 50 == 0 ? 1 : 0;
      widgets[i]->update(objects[i]->value);
    }
    const auto t0 = CLOCK::now();
    app.processEvents();  // the drain, then the window's repaint
    drain.push_back(ms(CLOCK::now() - t0));
  }
  print("96 meters, one drain with the repaint", drain, 3);
  removeviewfactories();
  return 0;
}
