// The HUI test windows on Qt widgets.
#include "hui/dialogs/huidialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/numtext.h"
#include "foundation/trace.h"
#include "hui/namedevent.h"

// Builds the windows that mirror and drive the emulated HUI units. A click, drag or slider move
// calls the unit straight from the GUI thread. What a unit reports goes the other way: a callback
// stores it in pending under statelock and posts one event, and refresh later copies the stored
// state to the widgets, finding keys and V-pots through tables indexed by their numbers. Closing a
// unit window or one of its two child windows only hides it, so tables and callbacks stay valid.
// The manager window instead reads its data on request, apart from the online boxes. A unit must
// outlive its window, whose destructor still calls it.
const int huiringoutline[12][2] = {{20, 100}, {0, 85},  {0, 60},   {0, 40},   {0, 15},   {35, 0},
                                   {70, 0},   {100, 15}, {100, 40}, {100, 60}, {100, 85}, {80, 100}};

// ---- CHUIButton ----

CHUIButton::CHUIButton(const QString& label, int key, CKorvoHUI* u, bool note, QWidget* parent)
    : QPushButton(label, parent), huikey(key), unit(u), notemode(note) {
  setAutoDefault(false);
  // Without focus the space bar cannot press the key, so input comes through mouseReleaseEvent,
  // where the modifiers are known.
  setFocusPolicy(Qt::NoFocus);
  setMinimumSize(notemode ? 34 : 40, 24);
  QFont f = font();
  f.setPointSize(7);
  setFont(f);
}

void CHUIButton::setlamps(bool r, bool g) {
  // Lamp reports that change nothing stop here, which saves the immediate repaint below.
  if (red == r && green == g) return;
  red = r;
  green = g;
  repaint();
}

void CHUIButton::mouseReleaseEvent(QMouseEvent* event) {
  // The clicked signal carries no modifiers, so the release is judged here. Dragging off the
  // button before letting go sends nothing, as with an ordinary button.
  const bool inside = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  QPushButton::mouseReleaseEvent(event);
  if (inside) clickedwith(event->modifiers());
}

// Without a unit the click is dropped. In note mode the modifiers have no effect.
void CHUIButton::clickedwith(Qt::KeyboardModifiers modifiers) {
  if (unit != nullptr) {
    if (notemode) {
      unit->TapNote(huikey);
    } else {
      // Shift is tested first, so with Shift and Ctrl both held the action is 0, not 1.
      const int action = (modifiers & Qt::ShiftModifier) ? 0 : (modifiers & Qt::ControlModifier) ? 1 : 2;
      unit->PressSwitch(huikey, action);
    }
  }
  update();
}

// Draws the normal button first and the lamp over it; the other way round the button face would
// cover the lamp. Red wins when both lamps are on.
void CHUIButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!red && !green) return;
  QPainter p(this);
  // The lamp is a bar in the middle 40% of the width and the bottom fifth of the height. At 40 by
  // 24 pixels it runs from x 12 to 28 and from y 19 to 24.
  const int l = width() * 30 / 100, r = width() * 70 / 100;
  const int t = height() * 80 / 100, b = height();
  p.fillRect(QRect(l, t, r - l, b - t), red ? QColor(255, 0, 0) : QColor(0, 255, 0));
}

// ---- CHuiVPot ----

CHuiVPot::CHuiVPot(int number, int col, CKorvoHUI* u, bool acc, QWidget* parent)
    : QWidget(parent), vpot(number), column(col), unit(u), accumulating(acc) {
  setFixedSize(34, 34);
}

// Looks up the lamps to light by mode and position. The range check comes before the lookup
// because position is used directly as an index; on a refused position the old ring stays.
void CHuiVPot::SetLedState(int position, int mode, int centrevalue) {
  if (position >= 13) {
    trace("ERR: CHuiVPot::SetLedState posValue=%d", position);
    return;
  }
  // The mode is cut to its low two bits, so mode 5 reads row 1, and a negative position counts as
  // 0. Neither can index outside the four modes or below the first entry.
  mask = huiringmasks[mode & 3][position < 0 ? 0 : position];
  centre = centrevalue != 0;
  repaint();
}

void CHuiVPot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = rect();
  const double w = area.width(), h = area.height();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(area);
  // The angle of an outline point seen from the centre, counter-clockwise from 3 o'clock.
  auto angle = [&](int i) {
    // Turns per cent into an offset from the centre. On a 34 pixel pot, point 2 (0, 60) gives x =
    // -17 and y = 3.4. Screen y grows downwards, so it is negated below, and the angle comes out
    // as about -168.7 degrees.
    const double x = huiringoutline[i][0] * w / 100.0 - w / 2.0;
    const double y = huiringoutline[i][1] * h / 100.0 - h / 2.0;
    return std::atan2(-y, x) * 180.0 / M_PI;
  };
  p.setBrush(QColor(255, 0, 0));
  // Bit i of the mask is lamp i. Twelve outline points bound eleven lamps, so i + 1 stays inside
  // the table.
  for (int i = 0; i <= 10; i++) {
    if (!(mask & (1 << i))) continue;
    // The points run clockwise from the bottom left while drawPie counts counter-clockwise, so
    // each slice starts at the later point and spans back to the earlier one.
    const double from = angle(i + 1);
    // atan2 jumps from 180 to -180 on the left side, which lamp 2 crosses: from is 168.7, angle(2)
    // is -168.7 and the difference is -337.4. Adding 360 gives the true span of 22.6 degrees.
    double span = angle(i) - from;
    while (span <= 0) span += 360.0;
    // drawPie takes sixteenths of a degree, so a span of 22.62 degrees is passed as 362.
    p.drawPie(area, int(std::lround(from * 16)), int(std::lround(span * 16)));
  }
  if (centre) {
    const int l = area.width() * 40 / 100, r = area.width() * 60 / 100;
    const int t = area.height() * 80 / 100;
    p.fillRect(QRect(l, t, r - l, area.height() - t), QColor(255, 0, 0));
  }
}

// Starts a drag and notes where it began, so that the first move is measured from the press and
// not from an older position.
void CHuiVPot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag = true;
  setCursor(Qt::SizeHorCursor);
  lastx = int(event->position().x());
  lasty = int(event->position().y());
}

void CHuiVPot::mouseMoveEvent(QMouseEvent* event) {
  if (!drag) return;
  const int x = int(event->position().x());
  // The distance counts from the previous move, not from the press, so the steps add up to the
  // whole drag. A press at 10 followed by moves to 13 and 11 sends 3 and then -2.
  const int distance = x - lastx;
  lastx = x;
  lasty = int(event->position().y());
  if (distance == 0 || unit == nullptr) return;
  // For an accumulating pot vpot holds the row and column the strip; otherwise vpot is the
  // controller number and column is not used.
  if (accumulating) {
    unit->AddVpotDelta(column, vpot, distance);
  } else {
    unit->TurnVpot(vpot, distance);
  }
}

void CHuiVPot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag = false;
  unsetCursor();
}

// ---- CHuiGuiDlg ----

namespace {

// The unit windows' icon, drawn here: a dark face with a fader cap and a lit key.
QIcon uniticon() {
  // Drawn once, on the first call, and shared by later windows. Pixmaps need the application
  // object, so the first call must not come before that exists.
  static const QIcon icon = [] {
    QIcon i;
    for (int size : {16, 32}) {
      QPixmap p(size, size);
      p.fill(QColor(0x30, 0x30, 0x38));
      QPainter d(&p);
      // The drawing is laid out on a 16 by 16 grid, and u scales it: 1 for the small pixmap and 2
      // for the large one, where the 4 by 3 cap becomes 8 by 6 pixels.
      const int u = size / 16;
      d.fillRect(3 * u, 2 * u, 2 * u, 12 * u, QColor(0x80, 0x80, 0x80));   // fader track
      d.fillRect(2 * u, 8 * u, 4 * u, 3 * u, QColor(0xE0, 0xE0, 0xE0));    // its cap
      d.fillRect(9 * u, 3 * u, 5 * u, 3 * u, QColor(0xFF, 0x50, 0x30));    // a lit key
      d.fillRect(9 * u, 9 * u, 5 * u, 3 * u, QColor(0x60, 0x60, 0x60));    // an unlit key
      i.addPixmap(p);
    }
    return i;
  }();
  return icon;
}

QLabel* label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setMinimumWidth(40);
  return l;
}

}  // namespace

// The unit and manager windows are windows of their own, as any program's main window: not
// dialogs that a window manager keeps with (and minimises or restores along with) the
// program's other windows.
constexpr Qt::WindowFlags OWNWINDOW = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

CHuiGuiDlg::CHuiGuiDlg(int number, HUIManager* manager, bool minimised, QWidget* parent)
    : QDialog(parent, OWNWINDOW), unitnumber(number) {
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // With no manager the unit is null and the window is still built in full; each control then
  // checks for null and sends nothing.
  unit = manager != nullptr ? manager->GetUnit(number) : nullptr;
  setWindowTitle(QStringLiteral("HUI #%1").arg(number + 1));
  // Both windows are children of this one, so Qt deletes them after this destructor has run. The
  // unit must therefore still exist at that point too, as CMackieC4 unregisters from it.
  c4 = new CMackieC4(unit, this);
  korvo = new CKorvoHUIDlg(unit, this);

  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  display[0] = label(QString(), this);
  display[1] = label(QString(), this);
  timecode = label(QString(), this);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  for (QLabel* l : {display[0], display[1], timecode}) {
    l->setFont(mono);
    l->setFrameShape(QFrame::Panel);
  }
  auto* lines = new QVBoxLayout;
  lines->addWidget(display[0]);
  lines->addWidget(display[1]);
  head->addLayout(lines, 1);
  head->addWidget(timecode);
  top->addLayout(head);

  auto* body = new QHBoxLayout;
  // The eight strips: name, V-pot, keys, fader and meter.
  auto* strips = new QGridLayout;
  for (int s = 0; s < 8; s++) {
    // r counts the grid rows down the strip. Each strip adds the same controls in the same order,
    // which keeps the rows level across all eight.
    int r = 0;
    texts[size_t(s)] = new QLineEdit(this);
    texts[size_t(s)]->setReadOnly(true);
    texts[size_t(s)]->setMaximumWidth(48);
    strips->addWidget(texts[size_t(s)], r++, s);
    auto* v = new CHuiVPot(HUISTRIPVPOT0 + s, s, unit, false, this);
    registervpot(v);
    strips->addWidget(v, r++, s, Qt::AlignHCenter);
    for (const HUISTRIPKEY& k : huistripkeys) {
      // A key number is its zone times 256 plus its port, and strip s uses zone s: port 3 of strip
      // 2 is 2 * 256 + 3 = 515. Lamp reports are looked up by the same number.
      auto* b = new CHUIButton(QString::fromLatin1(k.label), s * 256 + k.port, unit, false, this);
      registerkey(b);
      strips->addWidget(b, r++, s);
    }
    auto* column = new QHBoxLayout;
    auto* f = new QSlider(Qt::Vertical, this);
    f->setRange(0, 511);
    // The fader's position itself, 0 at the bottom: the groove fills from there up to the
    // handle, so a fader at 0 shows empty.
    f->setValue(0);
    f->setMinimumHeight(160);
    faders[size_t(s)] = f;
    auto* m = new QProgressBar(this);
    m->setOrientation(Qt::Vertical);
    // The meter has 12 steps above empty; refresh cuts higher levels to this range.
    m->setRange(0, 12);
    m->setValue(0);
    m->setTextVisible(false);
    m->setMaximumWidth(10);
    meters[size_t(s)] = m;
    column->addWidget(f);
    column->addWidget(m);
    strips->addLayout(column, r++, s);
    // A drag sends touch and position at each move and takes the touch away only on release, so
    // the fader stays touched for the whole drag.
    connect(f, &QSlider::sliderMoved, this, [this, s](int) { sliderchanged(s, true, false); });
    connect(f, &QSlider::sliderReleased, this, [this, s] { sliderchanged(s, false, true); });
    connect(f, &QSlider::actionTriggered, this, [this, s, f](int action) {
      // Dragging is already reported by sliderMoved. Other actions, such as page and single steps,
      // have no release of their own, so they send the new position and then touch off.
      if (action == QAbstractSlider::SliderMove) return;
      // The value changes after this signal.
      QMetaObject::invokeMethod(this, [this, s] { sliderchanged(s, false, true); }, Qt::QueuedConnection);
      (void)f;
    });
  }
  // The ninth text has no strip below it; ChannelText fills it as strip 8.
  texts[8] = new QLineEdit(this);
  texts[8]->setReadOnly(true);
  texts[8]->setMaximumWidth(48);
  strips->addWidget(new QLabel(QStringLiteral("Assign"), this), 0, 8);
  strips->addWidget(texts[8], 1, 8);
  body->addLayout(strips);

  // The zones' keys, four to a row in each group.
  auto* zones = new QGridLayout;
  for (int z = 0; z < huikeyzonecount; z++) {
    const HUIKEYZONE& zone = huikeyzones[z];
    auto* box = new QGroupBox(QString::fromLatin1(zone.title), this);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(2);
    grid->setContentsMargins(3, 3, 3, 3);
    int n = 0;
    for (int port = 0; port < 8; port++) {
      // A port without a label has no key. n counts only the keys made, so the grid has no gaps,
      // while the key number still uses the port: if one port is skipped, port 4 has n = 3 and
      // ends the first row.
      if (zone.labels[port] == nullptr) continue;
      auto* b = new CHUIButton(QString::fromLatin1(zone.labels[port]), zone.zone * 256 + port, unit, false, box);
      b->setMinimumWidth(64);
      registerkey(b);
      grid->addWidget(b, n / 4, n % 4);
      n++;
    }
    zones->addWidget(box, z / 3, z % 3);
  }
  body->addLayout(zones, 1);
  top->addLayout(body);

  // The other V-pots, strip 0's fader entry and the taper round trip, the owned windows.
  auto* foot = new QHBoxLayout;
  // Column 0 is only a filler here, as these pots do not accumulate and so turn by controller
  // number alone.
  for (int c : huiothervpots) {
    auto* v = new CHuiVPot(c, 0, unit, false, this);
    registervpot(v);
    foot->addWidget(v);
  }
  faderedit = new QLineEdit(QStringLiteral("0"), this);
  faderedit->setMaximumWidth(50);
  auto* plus = new QPushButton(QStringLiteral("+"), this);
  faderdb = label(QString(), this);
  faderhui = label(QString(), this);
  c4button = new QPushButton(QStringLiteral("Mackie C4"), this);
  korvobutton = new QPushButton(QStringLiteral("Korvo HUI"), this);
  auto* minus68 = new QPushButton(QStringLiteral("-"), this);
  auto* plus68 = new QPushButton(QStringLiteral("+"), this);
  for (QWidget* w : std::initializer_list<QWidget*>{faderedit, plus, faderdb, faderhui, c4button, korvobutton, minus68, plus68})
    foot->addWidget(w);
  // In a dialog, Enter in the fader field would otherwise click an auto-default button. The search
  // is recursive, so it also covers the buttons of the two child windows made above.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  top->addLayout(foot);
  connect(plus, &QPushButton::clicked, this, [this] {
    if (unit == nullptr) return;
    const int typed = decimal32(faderedit->text().toLatin1().constData());
    // Sends one more than the typed value to strip 0, so 99 sends 100. The largest int is sent
    // unchanged because adding 1 would overflow.
    unit->SetFaderPosition(0, typed < INT32_MAX ? typed + 1 : typed);
  });
  connect(c4button, &QPushButton::clicked, this, [this] { c4->setVisible(!c4->isVisible()); });
  connect(korvobutton, &QPushButton::clicked, this, [this] { korvo->setVisible(!korvo->isVisible()); });
  connect(minus68, &QPushButton::clicked, this, [this] {
    if (unit != nullptr) unit->TurnVpot(68, -1);
  });
  connect(plus68, &QPushButton::clicked, this, [this] {
    if (unit != nullptr) unit->TurnVpot(68, 1);
  });

  resize(sizeHint());
  setWindowIcon(uniticon());
  // From here the receive thread may call the slots. They touch only pending and posted, and the
  // refresh they ask for runs later on the GUI thread, when all widgets exist.
  if (unit != nullptr) unit->SetCallback(this);
  if (minimised) {
    showMinimized();
  } else {
    hide();
  }
}

CHuiGuiDlg::~CHuiGuiDlg() {
  // Must run before the window goes, or the unit would keep a pointer to a deleted callback.
  if (unit != nullptr) unit->SetCallback(nullptr);
}

// The controls are built here from the zone tables, never looked up in a dialog template,
// so a control cannot be missing and "GUI Button does not exist" has no case to report;
// only a number outside the tables is refused.
void CHuiGuiDlg::registerkey(CHUIButton* b) {
  // A refused key remains visible and still sends its number, but button() cannot find it, so its
  // lamp is never set by refresh.
  if (b->key() < 0 || b->key() >= HUIKEYS) {
    trace("HUI button is out of range.");
    return;
  }
  // When two buttons carry the same number the later one takes the entry, and lamp changes reach
  // that one alone.
  keys[size_t(b->key())] = b;
}

void CHuiGuiDlg::registervpot(CHuiVPot* v) {
  if (v->number() < 0 || v->number() >= HUIVPOTS) {
    trace("HUI VPOT is out of range.");
    return;
  }
  vpots[size_t(v->number())] = v;
}

// The order matters to the unit: touch on comes before the position, and touch off only after the
// last position has been sent.
void CHuiGuiDlg::sliderchanged(int strip, bool touch, bool release) {
  if (unit == nullptr) return;
  if (touch) unit->SetFaderTouch(strip, 1);
  unit->SetFaderPosition(strip, faders[size_t(strip)]->value());
  if (release) unit->SetFaderTouch(strip, 0);
  trace("Fader moved %d", release ? 8 : 5);
}

namespace {
const QEvent::Type REFRESHEVENT = static_cast<QEvent::Type>(QEvent::User + 1);
}

void CHuiGuiDlg::post() {
  // statelock held by the caller. A plain event, not a queued functor: the GUI thread reads
  // nothing the posting thread wrote except under statelock.
  if (posted) return;
  // Set and cleared under the same lock as pending, so a change is either taken by the refresh
  // already on its way or posts a new one. Three meter levels stored before the GUI thread runs
  // cost one event, and the last level is shown.
  posted = true;
  // postEvent may be called from any thread and takes ownership of the event, which is why it is
  // made with new and not deleted here.
  QCoreApplication::postEvent(this, new QEvent(REFRESHEVENT));
}

void CHuiGuiDlg::customEvent(QEvent*) {
  // The only custom event the dialog is sent; the event itself is not read, as it was made on
  // the posting thread.
  refresh();
}

void CHuiGuiDlg::FaderPositionCallback(int strip, int position) {
  if (strip < 0 || strip >= 8) {
    trace("ERR: CHuiGuiDlg::FaderPositionCallback faderNum = %d", strip);
    return;
  }
  std::lock_guard<std::mutex> hold(statelock);
  // Only the newest position is kept; those in between are never drawn. A negative one reads as
  // "no change" in refresh.
  pending.fader[size_t(strip)] = position;
  post();
}

void CHuiGuiDlg::MeterLevel(int strip, int level, int side) {
  // Only side 0 has a meter here, so levels for another side are dropped without a trace.
  if (side != 0 || strip < 0 || strip >= 8) return;
  std::lock_guard<std::mutex> hold(statelock);
  pending.meter[size_t(strip)] = level;
  post();
}

void CHuiGuiDlg::VpotRing(int, int controller, int position, int mode, int centre) {
  std::lock_guard<std::mutex> hold(statelock);
  // The controller is not checked here: vpot() returns null for a number outside the table or
  // without a pot, and refresh then skips the entry.
  pending.rings[controller] = {position, mode, centre};
  post();
}

void CHuiGuiDlg::SetLedState(int key, int on, int flag) {
  if (key < 0 || key >= HUIKEYS) {
    trace("ERR: CHuiGuiDlg::SetLedState huiID=%d", key);
    return;
  }
  std::lock_guard<std::mutex> hold(statelock);
  pending.lamps[key] = {on, flag};
  post();
}

void CHuiGuiDlg::ChannelText(int strip, const char* text) {
  if (strip < 0 || strip > 8) return;
  std::lock_guard<std::mutex> hold(statelock);
  // The text is copied, since it is read later on another thread. Null becomes an empty text that
  // clears the field, whereas an unset entry leaves the field as it is.
  pending.texts[size_t(strip)] = text != nullptr ? text : "";
  post();
}

void CHuiGuiDlg::TimecodeText(const char* digits, const uint8_t*) {
  std::lock_guard<std::mutex> hold(statelock);
  pending.timecode = digits != nullptr ? digits : "";
  post();
}

void CHuiGuiDlg::DisplayText(const char* upper, const char* lower) {
  std::lock_guard<std::mutex> hold(statelock);
  pending.upper = upper != nullptr ? upper : "";
  pending.lower = lower != nullptr ? lower : "";
  post();
}

// Takes all stored changes in one go and applies them after releasing the lock, so the receive
// thread never waits for widgets to draw.
void CHuiGuiDlg::refresh() {
  PENDING now;
  {
    std::lock_guard<std::mutex> hold(statelock);
    now = std::move(pending);
    // Moving from the int arrays only copies them, and moved-from optionals still count as set.
    // Without this reset, old positions and texts would be applied again at the next refresh.
    pending = PENDING();
    posted = false;
  }
  for (int s = 0; s < 8; s++) {
    const int position = now.fader[size_t(s)];
    if (position >= 0) {
      // While the user drags, setValue would emit sliderMoved and send the unit's own position
      // back to it as a touch and a move. Blocking the signals prevents this echo.
      const QSignalBlocker quiet(faders[size_t(s)]);
      faders[size_t(s)]->setValue(position);
      if (s == 0) {
        faderedit->setText(QString::number(position));
        // Strip 0 also shows its position converted to decibels and back, so a difference between
        // the field and the "hui" figure shows what the round trip loses.
        const double db = FaderPosToDb(position);
        char text[64];
        std::snprintf(text, sizeof text, "%2.2f db", db);
        faderdb->setText(QString::fromLatin1(text));
        std::snprintf(text, sizeof text, "%d hui", FaderDbToPos(db));
        faderhui->setText(QString::fromLatin1(text));
      }
    }
    // -1 means no new level. Levels above 12 are cut, since a progress bar ignores a value outside
    // its range.
    if (now.meter[size_t(s)] >= 0) meters[size_t(s)]->setValue(std::min(now.meter[size_t(s)], 12));
  }
  for (const auto& [controller, ring] : now.rings)
    if (CHuiVPot* v = vpot(controller)) v->SetLedState(ring[0], ring[1], ring[2]);
  // The first value of a lamp report drives the red lamp and the second the green one.
  for (const auto& [key, lamp] : now.lamps)
    if (CHUIButton* b = button(key)) b->setlamps(lamp[0] != 0, lamp[1] != 0);
  for (size_t s = 0; s < 9; s++)
    if (now.texts[s]) texts[s]->setText(QString::fromLatin1(now.texts[s]->c_str()));
  if (now.timecode) timecode->setText(QString::fromLatin1(now.timecode->c_str()));
  if (now.upper) display[0]->setText(QString::fromLatin1(now.upper->c_str()));
  if (now.lower) display[1]->setText(QString::fromLatin1(now.lower->c_str()));
}

void CHuiGuiDlg::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window from being closed by Qt; it is hidden, goes on taking
  // updates and can be shown again in its current state.
  event->ignore();
  hide();
}

// ---- CMackieC4 ----

CMackieC4::CMackieC4(CKorvoHUI* u, QWidget* owner) : QDialog(owner), unit(u) {
  setWindowTitle(QStringLiteral("MACKIE C4"));
  setModal(false);
  auto* grid = new QGridLayout(this);
  for (int row = 0; row < 4; row++) {
    rowtexts[row][0] = new QLabel(this);
    rowtexts[row][1] = new QLabel(this);
    grid->addWidget(rowtexts[row][0], row * 4, 0, 1, 8);
    grid->addWidget(rowtexts[row][1], row * 4 + 1, 0, 1, 8);
    for (int c = 0; c < 8; c++) {
      auto* v = new CHuiVPot(huiextvpot0[row] + c, c, unit, false, this);
      // Stored without a range check, unlike in the unit window, so the first controller of each
      // row plus 7 must stay below HUIVPOTS. The same holds for the notes below and HUIKEYS.
      vpots[size_t(v->number())] = v;
      grid->addWidget(v, row * 4 + 2, c, Qt::AlignHCenter);
      const int note = huiextnote0[row] + c;
      // These buttons are in note mode, so a click taps the note. They go into this window's own
      // table and do not replace the unit window's keys.
      auto* b = new CHUIButton(QString::number(note), note, unit, true, this);
      keys[size_t(note)] = b;
      grid->addWidget(b, row * 4 + 3, c);
    }
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  grid->addWidget(ok, 16, 6);
  grid->addWidget(cancel, 16, 7);
  connect(ok, &QPushButton::clicked, this, [this] { hide(); });
  connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
  if (unit != nullptr) unit->SetExtensionCallback(this);
  hide();
}

CMackieC4::~CMackieC4() {
  // Runs when the owning unit window deletes its children, so the unit must not be gone by then.
  if (unit != nullptr) unit->SetExtensionCallback(nullptr);
}

void CMackieC4::showdisplay(int row, const char* upper, const char* lower) {
  if (row < 0 || row > 3) return;
  rowtexts[row][0]->setText(QString::fromLatin1(upper != nullptr ? upper : ""));
  rowtexts[row][1]->setText(QString::fromLatin1(lower != nullptr ? lower : ""));
}

void CMackieC4::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

// ---- CKorvoHUIDlg ----

CKorvoHUIDlg::CKorvoHUIDlg(CKorvoHUI* u, QWidget* owner) : QDialog(owner), unit(u) {
  setWindowTitle(QStringLiteral("KORVO HUI"));
  setModal(false);
  auto* grid = new QGridLayout(this);
  // The order is part of the protocol with the unit: the row index is passed on as the row of the
  // pending delta, 0 to 4 for the sends and 5 for pan.
  const char* rows[6] = {"Send A", "Send B", "Send C", "Send D", "Send E", "Pan"};
  for (int r = 0; r < 6; r++) {
    grid->addWidget(new QLabel(QString::fromLatin1(rows[r]), this), r, 0);
    for (int c = 0; c < 8; c++) {
      // These pots accumulate and are not entered in the unit window's table, so refresh sets no
      // rings on them.
      pots[r][c] = new CHuiVPot(r, c, unit, true, this);
      grid->addWidget(pots[r][c], r, c + 1);
    }
  }
  hide();
}

void CKorvoHUIDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

// ---- CHuiManagerDlg ----

CHuiManagerDlg::CHuiManagerDlg(HUIManager* m, bool minimised, QWidget* parent)
    : QDialog(parent, OWNWINDOW), manager(m) {
  // Only lays out placeholders: nothing is read from the manager until refreshdata runs.
  setWindowTitle(QStringLiteral("MULTI HUI MANAGER"));
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* grid = new QGridLayout(this);
  for (int u = 0; u < 4; u++) {
    grid->addWidget(new QLabel(QStringLiteral("Unit %1").arg(u + 1), this), 0, u);
    offsets[u] = new QLabel(QStringLiteral("-"), this);
    grid->addWidget(offsets[u], 1, u);
    online[u] = new QCheckBox(QStringLiteral("Online"), this);
    // Disabled so that the user cannot tick it; the box shows state and is set by code only.
    online[u]->setEnabled(false);
    grid->addWidget(online[u], 2, u);
  }
  surround = new QCheckBox(QStringLiteral("Surround panner"), this);
  surround->setEnabled(false);
  grid->addWidget(surround, 3, 0, 1, 2);
  for (int t = 0; t < 32; t++) {
    names[t] = new QLabel(QStringLiteral("----"), this);
    names[t]->setFrameShape(QFrame::Panel);
    grid->addWidget(names[t], 4 + t / 8, t % 8);
  }
  grid->addWidget(new QLabel(QStringLiteral("Num Virtual Tracks"), this), 8, 0, 1, 2);
  trackcount = new QLabel(QStringLiteral("0"), this);
  grid->addWidget(trackcount, 8, 2);
  grid->addWidget(new QLabel(QStringLiteral("Console plug-in channel"), this), 9, 0, 1, 2);
  consolechannel = new QLabel(QStringLiteral("-"), this);
  grid->addWidget(consolechannel, 9, 2);
  grid->addWidget(new QLabel(QStringLiteral("HUI plug-in channel"), this), 10, 0, 1, 2);
  pluginchannel = new QLabel(QStringLiteral("-"), this);
  grid->addWidget(pluginchannel, 10, 2);
  grid->addWidget(new QLabel(QStringLiteral("Insert slot"), this), 11, 0, 1, 2);
  insertslot = new QLabel(QStringLiteral("-"), this);
  grid->addWidget(insertslot, 11, 2);
  refreshbutton = new QPushButton(QStringLiteral("Refresh Data"), this);
  refreshbutton->setAutoDefault(false);
  grid->addWidget(refreshbutton, 12, 0, 1, 2);
  connect(refreshbutton, &QPushButton::clicked, this, [this] { refreshdata(); });
  if (minimised) {
    showMinimized();
  } else {
    hide();
  }
}

// A snapshot: later changes in the manager do not show until the next call, except the online
// boxes, which OnlineStatus also sets.
void CHuiManagerDlg::refreshdata() {
  if (manager == nullptr) return;
  for (int u = 0; u < 4; u++) {
    offsets[u]->setText(QString::number(manager->GetTrackOffset(u)));
    online[u]->setChecked(manager->IsUnitOnline(u) != 0);
  }
  surround->setChecked(manager->SurroundPanner() != nullptr);
  for (int t = 0; t < 32; t++) {
    // Kept in a local so that the character pointer stays valid until fromLatin1 has copied the
    // text.
    const ASTRING name = manager->GetTrackName(t);
    names[t]->setText(QString::fromLatin1(static_cast<const char*>(name)));
  }
  trackcount->setText(QString::number(manager->GetTrackCount()));
  consolechannel->setText(QString::number(manager->GetEngineValue()));
  pluginchannel->setText(QString::number(manager->GetPluginChannel()));
  insertslot->setText(QString::number(manager->GetCurrentInsert()));
}

void CHuiManagerDlg::OnlineStatus(int unit, int on) {
  if (unit < 0 || unit > 3) return;
  // Widgets may be touched only on the GUI thread, so the tick is queued with its values copied.
  // As the window is the context object, Qt drops the call if the window is deleted first.
  QMetaObject::invokeMethod(this, [this, unit, on] { online[unit]->setChecked(on != 0); }, Qt::QueuedConnection);
}
