// The parameter dialog's window on Qt widgets.
#include "app/parmwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/parmdlg.h"
#include "foundation/sysutil.h"
#include "platform/pathmap.h"
#include "views/drawncontrols.h"

namespace fs = std::filesystem;

namespace {

// Runs the configuration-parameter dialog: a list whose Value cells can be edited in place, with a
// slider or choice box beside it for the current row. The cells live in a PARMEDIT over the core's
// table; input changes a cell first, showcell copies it to the screen, and apply carries it on to
// the table. Edits from the list pass through the cell delegate to editbegun and editdone, while
// slider and choice box go to sliderreleased and choicechosen. Work that would disturb a widget
// still handling its event is posted to the event loop. List positions and PARMEDIT positions must
// stay the same, so both are refilled together in filllist.
bool dialogopen = false;

// Returns an empty string both when the user cancels and when no file is selected; saveas takes
// that as "do nothing".
std::string choosesavefile(QWidget* parent, const std::string& folder, const std::string& initial) {
  QFileDialog box(parent, QString(), QString::fromStdString(folder),
                  QStringLiteral("Configuration Files (*.cfg)"));
  box.setAcceptMode(QFileDialog::AcceptSave);
  box.setDefaultSuffix(QStringLiteral("cfg"));
  box.selectFile(QString::fromStdString(initial));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return "";
  return box.selectedFiles().first().toStdString();
}

// The folder of the configurations ("cfg" of the working folder), mapped.
std::string cfgfolder() { return plat::mappath("cfg\\"); }

// States 1, 2 and 3 are cut from the strip at x = 0, 12 and 24; a state outside that range is held
// at the nearest icon, so 0 shows the first and 7 the third. The strip is drawn once, at the first
// call.
QIcon stateicon(int state) {
  static QImage all = parmstateicons();
  const int index = std::clamp(state - 1, 0, 2);
  const QPixmap picture = QPixmap::fromImage(all.copy(index * 12, 0, 12, 12));
  // The selected row shows its state in the icon's own colours, not tinted by the selection.
  QIcon icon(picture);
  icon.addPixmap(picture, QIcon::Selected);
  return icon;
}

// The four stored column widths "w0,w1,w2,w3" (blanks and a sign before each number, as
// "%d" reads them); a width past the 32-bit range is held at its end. False unless all four
// are there.
bool readwidths(const char* text, int* w) {
  // The numbers are collected here first, so a text that breaks off leaves the caller's widths
  // untouched: "100,80" fails at the third number, where the terminator stands instead of a comma.
  // Text after the fourth number is ignored.
  int read[4] = {};
  const char* p = text;
  for (int k = 0; k < 4; ++k) {
    if (k > 0 && *p++ != ',') return false;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    // strtoll itself stops at the ends of the 64-bit range, so clamping its result is enough to
    // make the cast to int keep the value.
    read[k] = static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    p = end;
  }
  std::copy(read, read + 4, w);
  return true;
}

}  // namespace

// Read at the moment saveas needs it, so a replacement takes effect for dialogs already open. A
// null pointer counts as a cancelled choice.
std::string (*parmsavechooser)(QWidget*, const std::string&, const std::string&) = choosesavefile;

QImage parmstateicons() {
  QImage image(36, 12, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  auto triangle = [](int x) {
    QPolygon t;
    t << QPoint(x + 2, 1) << QPoint(x + 10, 6) << QPoint(x + 2, 11);
    return t;
  };
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(triangle(0));
  p.setPen(QPen(QColor(255, 0, 0), 1));
  p.setBrush(QColor(255, 0, 0));
  p.drawPolygon(triangle(12));
  p.setPen(QPen(QColor(0, 160, 0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(triangle(24));
  // The painter must let go of the image before its pixels are rewritten one by one below.
  p.end();
  // White is the transparent colour.
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 36; x++)
      if (image.pixel(x, y) == qRgb(255, 255, 255)) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return image;
}

// ---- PARMSLIDER ----

PARMSLIDER::PARMSLIDER(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  setInvertedAppearance(true);  // the lowest position at the top: the maximum value
  setTickPosition(QSlider::NoTicks);
}

void PARMSLIDER::paintEvent(QPaintEvent*) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // The thumb's centre travels the groove's height less one thumb height, starting half a thumb
  // below the groove's top. With a groove of 200 and a thumb of 20, the centres lie from 10 to 190
  // and the span is 180.
  const int span = groove.height() - handle.height();
  QPainter p(this);
  // The lowest value at the bottom: the channel is lit from there up to the thumb.
  drawtrackbar(p, groove, handle, true, false);
  p.setPen(palette().color(QPalette::WindowText));
  for (int position : tickpositions) {
    const int y = groove.top() + handle.height() / 2 +
                  QStyle::sliderPositionFromValue(minimum(), maximum(), position, span, true);
    p.drawLine(width() - 6, y, width() - 1, y);
  }
}

// ---- PARMCELLDELEGATE ----

// The list's editor: every in-place edit, however the list starts it (F2, a click on the
// selected row, the Left key, a state icon), is one of the row's Value cell, told to the
// dialog as it opens; and every edit ended with a text (Enter, the focus leaving it) hands
// the text to the dialog, changed or not. Escape ends it without a text.
class PARMCELLDELEGATE final : public QStyledItemDelegate {
 public:
  explicit PARMCELLDELEGATE(PARMDLG_IMPL& owner) : QStyledItemDelegate(&owner), dialog(owner) {}

  // The items are editable in all four columns, because Qt sets that flag for the whole item, so
  // the column is checked here. Column 0 gets the standard editor; another column gets none, and
  // the edit is started again on column 0.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 0) {
      // A click on another column of the selected row edits the row's Value text.
      const QPersistentModelIndex value = index.siblingAtColumn(0);
      // Posted because the list is still in the middle of opening an editor for the other column.
      // The persistent index follows its row and turns invalid if the list is refilled before the
      // call runs, which then does nothing.
      QMetaObject::invokeMethod(
          &dialog, [target = &dialog, value] { if (value.isValid()) target->startedit(value.row()); },
          Qt::QueuedConnection);
      return nullptr;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) dialog.editbegun(line);
    return editor;
  }

  // The dialog writes the cell (the list item's text included).
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // The model is deliberately not written here: editdone puts the text in the PARMEDIT cell and
    // refreshes the item from it. The list is flat, so the model row is the list position.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) dialog.editdone(index.row(), line->text().toStdString());
  }

 private:
  PARMDLG_IMPL& dialog;
};

// ---- PARMDLG_IMPL ----

PARMDLG_IMPL::PARMDLG_IMPL(PARMDLGCORE& c, QWidget* parent) : QDialog(parent), core(c), edit(c.table()) {
  setWindowTitle(QStringLiteral("Korvo AV Configuration Parameters"));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  list = new QTreeWidget(this);
  list->setRootIsDecorated(false);
  list->setColumnCount(4);
  list->setHeaderLabels({QStringLiteral("Value"), QStringLiteral("Description"), QStringLiteral("Type"),
                         QStringLiteral("Range")});
  list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  list->setIconSize(QSize(12, 12));
  auto* cells = new PARMCELLDELEGATE(*this);
  list->setItemDelegate(cells);
  // Clearing the pointer as soon as the editor closes, without waiting for its deletion, lets the
  // Left key open the next edit; eventFilter refuses it while the pointer is set.
  connect(cells, &QAbstractItemDelegate::closeEditor, this, [this] { editcontrol = nullptr; });
  list->header()->setStretchLastSection(false);
  left->addWidget(list, 1);
  left->addWidget(new QLabel(
      QStringLiteral("Please Note: some configuration changes (~) only take effect when the program is restarted."),
      this));
  specialnote = new QLabel(QStringLiteral("?"), this);
  left->addWidget(specialnote);
  top->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  filebox = new QComboBox(this);
  filebox->setEditable(true);
  filebox->setInsertPolicy(QComboBox::NoInsert);
  filebox->setMinimumWidth(160);
  right->addWidget(filebox);
  slider = new PARMSLIDER(this);
  slider->setMinimumHeight(220);
  slider->hide();
  right->addWidget(slider, 1, Qt::AlignHCenter);
  choicebox = new QComboBox(this);
  choicebox->hide();
  right->addWidget(choicebox);
  right->addStretch();
  okbutton = new QPushButton(QStringLiteral("OK"), this);
  cancelbutton = new QPushButton(QStringLiteral("Cancel"), this);
  saveasbutton = new QPushButton(QStringLiteral("SaveAs"), this);
  for (QPushButton* b : {okbutton, cancelbutton, saveasbutton}) {
    // QDialog lets Enter press an auto-default button. Enter also ends an in-place edit here, so
    // the buttons must not answer to it.
    b->setAutoDefault(false);
    right->addWidget(b);
  }
  top->addLayout(right);

  connect(okbutton, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelbutton, &QPushButton::clicked, this, [this] { cancel(); });
  connect(saveasbutton, &QPushButton::clicked, this, [this] { saveas(); });
  connect(slider, &QSlider::sliderReleased, this, [this] { sliderreleased(slider->value()); });
  // Keys, wheel and clicks in the groove move the slider without a release. This signal comes
  // before value() has been updated, so the reading is postponed to the event loop. Dragging is
  // left to sliderReleased.
  connect(slider, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove)
      QTimer::singleShot(0, this, [this] { sliderreleased(slider->value()); });
  });
  // The activated signal comes from the user's choice alone, so filling the box and setting its
  // index in showeditor do not count as a choice.
  connect(choicebox, &QComboBox::activated, this, [this](int i) { choicechosen(i); });
  connect(filebox, &QComboBox::activated, this, [this](int i) {
    const QString text = filebox->itemText(i);
    QTimer::singleShot(0, this, [this, text] { filechosen(text); });
  });
  // Clearing and refilling the list also changes the current item; the filling flag keeps those
  // changes from opening an editor for a row that is being replaced.
  connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
    if (!filling && now != nullptr) showeditor(positionof(now));
  });
  // Mouse and resize events arrive at the list's viewport, key presses at the list itself, so
  // eventFilter has to watch both.
  list->viewport()->installEventFilter(this);
  list->installEventFilter(this);

  // Opening: the file box, the column widths, the list, the specialised note.
  fillfilebox();
  const std::string stored(static_cast<const char*>(readprofilestring("PARMCONFIG", "LISTWID")));
  int w[4] = {100, 100, 100, 100};
  const bool remembered = !stored.empty() && readwidths(stored.c_str(), w);
  if (remembered) std::copy(w, w + 4, widths);
  filllist();
  if (!core.specialised().empty()) {
    char note[400];
    // The precision keeps the note inside its buffer: 47 fixed characters plus at most 256 of the
    // name make 303, with room for the terminator in 400.
    std::snprintf(note, sizeof note, "This specialised version only supports %.256s engine.",
                  core.specialised().c_str());
    specialnote->setText(QString::fromLatin1(note));
  }
  // Fixed default widths cut long names and values; fitted columns show them on first opening.
  // Without widths of the user's, each column is as wide as its contents and the dialog
  // opens wide enough to show all four (within the screen).
  int listwidth = 0;
  if (!remembered) {
    for (int i = 0; i < 4; i++) {
      list->resizeColumnToContents(i);
      widths[i] = list->columnWidth(i);
      listwidth += widths[i];
    }
    // The columns need the viewport's width; the frame on both sides and the vertical scroll bar
    // take their space from the list, so they are added on top.
    listwidth += 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
  }
  const QMargins margins = top->contentsMargins();
  // With remembered widths listwidth is still 0 and the minimum of 760 normally decides; fitted
  // columns can ask for more, up to the screen's width.
  int width = std::max(760, listwidth + margins.left() + margins.right() + top->spacing() +
                                right->sizeHint().width());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    width = std::min(width, screen->availableGeometry().width());
  resize(width, 520);
}

PARMDLG_IMPL::~PARMDLG_IMPL() = default;

// A null item gives -1, which iconclick rejects and for which startedit finds no item.
int PARMDLG_IMPL::positionof(QTreeWidgetItem* item) const {
  return item != nullptr ? list->indexOfTopLevelItem(item) : -1;
}

void PARMDLG_IMPL::showcell(int position) {
  QTreeWidgetItem* item = list->topLevelItem(position);
  if (item == nullptr) return;
  // The earlier value is put back instead of false, so a call made during a fill does not end the
  // fill's protection.
  const bool was = filling;
  filling = true;
  const PARMCELL& c = edit.cell(position);
  item->setText(0, QString::fromStdString(c.value));
  item->setIcon(0, stateicon(c.state));
  filling = was;
}

// Rebuilds PARMEDIT's cells and the list in the same order, which keeps one position valid for
// both. The stored widths are set before the rows are added, and the last column is fitted at the
// end.
void PARMDLG_IMPL::filllist() {
  filling = true;
  list->clear();
  edit.fill();
  for (int i = 0; i < 4; i++) list->setColumnWidth(i, widths[i]);
  for (int p = 0; p < edit.size(); p++) {
    const PARMCELL& c = edit.cell(p);
    auto* item = new QTreeWidgetItem(list);
    // Without this flag the list would refuse to open an editor, including one asked for through
    // startedit.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, QString::fromStdString(c.value));
    item->setIcon(0, stateicon(c.state));
    item->setText(1, QString::fromStdString(c.description));
    item->setText(2, QString::fromStdString(c.type));
    item->setText(3, QString::fromStdString(c.range));
  }
  filling = false;
  // No row is bound to the slider or choice box after a refill, so a posted slider reading that
  // arrives late changes no cell.
  selected = -1;
  slider->hide();
  choicebox->hide();
  fitcolumns();
}

// Lets the last column take up the difference between the columns and the viewport. Widths 100,
// 200, 100, 100 in a viewport of 600 leave 100, so the last becomes 200. If it would fall below 10
// it stays as it is and the list is wider than its viewport.
void PARMDLG_IMPL::fitcolumns() {
  int sum = 0;
  for (int i = 0; i < 4; i++) {
    widths[i] = list->columnWidth(i);
    sum += widths[i];
  }
  const int client = list->viewport()->width();
  if (sum != client) {
    const int last = widths[3] + client - sum;
    if (last >= 10) {
      list->setColumnWidth(3, last);
      widths[3] = last;
    }
  }
}

void PARMDLG_IMPL::savewidths() {
  for (int i = 0; i < 4; i++) widths[i] = list->columnWidth(i);
  char text[64];
  // Four 32-bit numbers with signs and three commas take at most 47 characters, so 64 bytes hold
  // the text. The format must stay the one readwidths accepts.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", widths[0], widths[1], widths[2], widths[3]);
  writeprofilestring("PARMCONFIG", "LISTWID", text);
}

void PARMDLG_IMPL::fillfilebox() {
  filebox->clear();
  QStringList names;
  std::error_code ec;
  const std::string folder = cfgfolder();
  if (!folder.empty())
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      // The length test leaves out a file called just ".cfg", whose shown name would be empty. The
      // extension is compared case-sensitively.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0)
        names << QString::fromStdString(name.substr(0, name.size() - 4));
    }
  names.sort();
  filebox->addItems(names);
  // The current file without its extension and folder part.
  std::string current = core.filename();
  const size_t slash = current.find_last_of("\\/");
  if (slash != std::string::npos) current = current.substr(slash + 1);
  const size_t dot = current.rfind('.');
  if (dot != std::string::npos) current = current.substr(0, dot);
  const int at = filebox->findText(QString::fromStdString(current));
  // Setting the index from code does not emit activated, so no configuration is loaded by
  // refilling the box.
  filebox->setCurrentIndex(at >= 0 ? at : 0);
  // No configuration in the folder yet: the box offers the current name, under which OK
  // saves (a factory name as its custom one).
  if (filebox->count() == 0) filebox->setEditText(QString::fromStdString(current));
}

void PARMDLG_IMPL::liveapply(int position) {
  if (core.islive()) edit.apply(position);
}

// A toggle that succeeds is the whole edit: the cell is normalised, marked changed and redrawn.
// When toggle declines, the click opens the in-place editor instead.
void PARMDLG_IMPL::iconclick(int position) {
  if (position < 0 || position >= edit.size()) return;
  if (edit.toggle(position)) {
    edit.normalise(position);
    edit.cell(position).state = 2;
    showcell(position);
    return;
  }
  startedit(position);
}

void PARMDLG_IMPL::startedit(int position) {
  QTreeWidgetItem* item = list->topLevelItem(position);
  if (item == nullptr) return;
  // Making the row current first brings up its slider or choice box through currentItemChanged;
  // editItem then opens the text editor by way of the delegate.
  list->setCurrentItem(item);
  list->editItem(item, 0);
}

void PARMDLG_IMPL::editbegun(QLineEdit* editor) {
  editcontrol = editor;
  // Posted: the list selects the whole text after the editor is made.
  QMetaObject::invokeMethod(
      this, [this] { if (editcontrol != nullptr) editcontrol->deselect(); }, Qt::QueuedConnection);
}

// Works in two steps. The raw text goes into the cell at once, while the list is still finishing
// the edit; normalising, showing the side editor and applying in live mode follow from the event
// loop.
void PARMDLG_IMPL::editdone(int position, const std::string& text) {
  if (position < 0 || position >= edit.size()) return;
  edit.cell(position).value = text;
  edit.cell(position).state = 2;
  showcell(position);
  QTimer::singleShot(0, this, [this, position] {
    // The list may have been refilled in between, so the position is checked again; it was already
    // found not to be negative.
    if (position >= edit.size()) return;
    edit.normalise(position);
    showcell(position);
    showeditor(position);
    liveapply(position);
  });
}

void PARMDLG_IMPL::showeditor(int position) {
  switch (edit.editorkind(position)) {
    case 2: {
      std::vector<std::string> names;
      int current = 0;
      edit.choices(position, &names, &current);
      choicebox->clear();
      // The choice index travels as item data because the next step sorts the names. With "B" as 0
      // and "A" as 1 the box shows A, B, and a current choice of 0 is found at box position 1.
      for (size_t i = 0; i < names.size(); i++) choicebox->addItem(QString::fromStdString(names[i]), int(i));
      choicebox->model()->sort(0);
      choicebox->setCurrentIndex(choicebox->findData(current));
      choicebox->show();
      slider->hide();
      selected = position;
      break;
    }
    case 1: {
      PARMEDITOR e;
      edit.slider(position, &e);
      const QSignalBlocker quiet(slider);
      slider->setRange(e.minimum, e.maximum);
      slider->tickpositions.clear();
      for (int t : e.ticks) slider->tickpositions.push_back(e.maximum + e.minimum - t);
      slider->setSingleStep(1);
      slider->setPageStep(e.step);
      // The slider holds mirrored positions, since its lowest position is at the top where the
      // maximum belongs. In a range of 10 to 50 the value 20 is set as 60 - 20 = 40, and
      // sliderreleased turns 40 back into 20.
      slider->setValue(e.maximum + e.minimum - e.current);
      slider->show();
      slider->update();
      choicebox->hide();
      selected = position;
      break;
    }
    default:
      slider->hide();
      choicebox->hide();
      selected = -1;
      break;
  }
}

// The same mirroring as in showeditor gives the value back. Without a bound row no cell changes,
// though live mode still applies.
void PARMDLG_IMPL::sliderreleased(int position) {
  const int value = slider->maximum() + slider->minimum() - position;
  if (selected >= 0) {
    edit.settextfromdouble(selected, value);
    showcell(selected);
  }
  liveapply(-1);
}

void PARMDLG_IMPL::choicechosen(int boxindex) {
  // The box position is useless as a value after sorting; the item data holds the choice index
  // that PARMEDIT expects.
  const int value = choicebox->itemData(boxindex).toInt();
  if (selected >= 0) {
    edit.settextfromdouble(selected, value);
    showcell(selected);
  }
  liveapply(-1);
}

void PARMDLG_IMPL::filechosen(const QString& text) {
  // An empty text would otherwise turn into the file name ".cfg".
  if (text.isEmpty()) return;
  const std::string name = text.toStdString() + ".cfg";
  core.setfilename(name);
  writeprofilestring("PARMCONFIG", "FNAME", name.c_str());
  core.load(name.c_str(), nullptr);
  filllist();
}

// The order matters: the cells go to the table before it is saved, and the name from the file box
// is set before the save uses it. The refills afterwards show the table as it now stands and list
// a newly created file.
void PARMDLG_IMPL::store() {
  savewidths();
  edit.apply(-1);
  core.setfilename(filebox->currentText().toStdString() + ".cfg");
  core.save(true);
  filllist();
  fillfilebox();
}

void PARMDLG_IMPL::ok() {
  // The flag makes ending the dialog a one-time step: after ok or cancel, further calls return
  // without saving or loading again.
  if (finished) return;
  store();
  edit.apply(-1);
  finished = true;
  QDialog::done(QDialog::Accepted);
}

void PARMDLG_IMPL::cancel() {
  if (finished) return;
  // In live mode edits have already reached the table while the dialog was open, so cancelling has
  // to load the configuration again.
  if (core.islive()) {
    core.load("", nullptr);
  }
  finished = true;
  QDialog::done(QDialog::Rejected);
}

void PARMDLG_IMPL::closeEvent(QCloseEvent* event) {
  if (!finished) {
    // Closing the window keeps the edits: they are stored first, and cancel then ends the dialog,
    // so the result is Rejected although the file was saved.
    store();
    cancel();
  }
  event->accept();
}

void PARMDLG_IMPL::saveas() {
  savewidths();
  edit.apply(-1);
  std::string initial = core.filename();
  if (initial.empty()) initial = "*.cfg";
  const std::string chosen = parmsavechooser != nullptr ? parmsavechooser(this, cfgfolder(), initial) : "";
  // A cancelled chooser leaves the file name and the file alone, but the widths and the cells have
  // been stored by then.
  if (chosen.empty()) return;
  // Only the last part of the path is kept, and ".cfg" is added when it has no dot: "studio"
  // becomes "studio.cfg", while "studio.old" stays.
  std::string name = fs::path(chosen).filename().string();
  if (name.find('.') == std::string::npos) name += ".cfg";
  core.setfilename(name);
  core.save(false);  // names the file in the profile once it is saved whole
  filllist();
  fillfilebox();
}

void PARMDLG_IMPL::keyPressEvent(QKeyEvent* event) {
  // Enter in the file box or the list ends nothing by itself; Escape cancels.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  // Swallowed here so that QDialog's own handling of Enter cannot press a button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

bool PARMDLG_IMPL::eventFilter(QObject* target, QEvent* event) {
  if (target == list->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = list->itemAt(e->position().toPoint());
    if (item != nullptr) {
      const QRect r = list->visualItemRect(item);
      // The icon's 12 pixels plus a margin of 6 count as the icon, so offsets 0 to 17 from the
      // row's left edge hit it. Returning true keeps the press from the list, which would
      // otherwise select the row or start its own edit.
      if (e->position().x() < r.left() + list->iconSize().width() + 6) {
        iconclick(positionof(item));
        return true;
      }
    }
  }
  // Left on the list's selection starts the edit of its Value text, whatever the row's type.
  if (target == list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Left && list->currentItem() != nullptr &&
      editcontrol == nullptr) {
    startedit(positionof(list->currentItem()));
    return true;
  }
  // Postponed so that the columns are fitted once the list has finished its own handling of the
  // resize.
  if (target == list->viewport() && event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { fitcolumns(); });
  return QDialog::eventFilter(target, event);
}

int runparmdialog(PARMDLGCORE& core, QWidget* parent) {
  PARMDLG_IMPL dialog(core, parent);
  // Set around exec alone, so parmdialogopen is true while the modal loop runs and false again
  // before the dialog object is destroyed.
  dialogopen = true;
  const int result = dialog.exec();
  dialogopen = false;
  return result;
}

bool parmdialogopen() { return dialogopen; }
