// Comparing what a window shows with a reviewed reference picture.
//
//   EXPECT_TRUE(matchespicture(widget, "slider-full"));
//   EXPECT_TRUE(matchespicture(image, "strip-keys", {.channel = 24, .pixels = 0.002}));
//
// The widget is rendered as it would show (with its children) into an ARGB32 picture on the
// platform the test runs on (tests run with QT_QPA_PLATFORM=offscreen) and compared, pixel
// by pixel, with tests/<folder>/pictures/<name>.png of the test's own folder. Two pixels
// match when no colour channel (alpha included) differs by more than `channel`; the pictures
// match when they have the same size and at most `pixels` (a fraction of all pixels) differ.
// The slack absorbs anti-aliasing and font hinting, not a moved line or a changed colour.
// Texts are drawn with the build's own fonts whatever fonts the machine has: the test main
// sets FONTCONFIG_FILE to <build>/fonts/fonts.conf (the DejaVu faces only, every face the
// views name mapped onto them) before the first font is made.
//
// On a mismatch the result names three files under <build>/pictures/<folder>/: <name>.png
// (what was drawn), <name>-reference.png and <name>-diff.png (the reference greyed, every
// differing pixel in red). With KVX_WRITE_PICTURES=1 in the environment, every compared
// picture is written as the new reference instead and the compare passes: look at each one
// before committing it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

#ifndef KVX_TEST_PICTURES
#error "picturecompare.h: the test folder's target defines KVX_TEST_PICTURES (kvx_test_folder)"
#endif

struct PICTURESLACK {
  int channel = 16;       // largest difference of one colour channel still counted as equal
  double pixels = 0.001;  // fraction of the pixels allowed to differ beyond that
};

// The widget as the screen shows it: its own paint and its children's, on a transparent ground.
inline QImage renderwidget(QWidget* widget) {
  widget->ensurePolished();
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

namespace picturecompare_detail {

inline QString folder() { return QStringLiteral(KVX_TEST_PICTURES); }
inline QString outfolder() {
  // KVX_TEST_PICTURES is <source>/tests/<folder>/pictures; the diffs go to <build>/pictures/<folder>.
  return QStringLiteral(KVX_BINARY_DIR) + "/pictures/" + folder().section('/', -2, -2);
}
inline bool rewriting() {
  const char* w = std::getenv("KVX_WRITE_PICTURES");
  return w != nullptr && *w != '\0' && std::string(w) != "0";
}
inline int channeldiff(QRgb a, QRgb b) {
  int d = std::abs(qRed(a) - qRed(b));
  d = std::max(d, std::abs(qGreen(a) - qGreen(b)));
  d = std::max(d, std::abs(qBlue(a) - qBlue(b)));
  return std::max(d, std::abs(qAlpha(a) - qAlpha(b)));
}

}  // namespace picturecompare_detail

inline ::testing::AssertionResult matchespicture(const QImage& drawn, const std::string& name,
                                                 PICTURESLACK slack = {}) {
  using namespace picturecompare_detail;
  const QImage got = drawn.convertToFormat(QImage::Format_ARGB32);
  const QString refpath = folder() + "/" + QString::fromStdString(name) + ".png";
  if (rewriting()) {
    QDir().mkpath(folder());
    if (!got.save(refpath)) return ::testing::AssertionFailure() << "cannot write " << refpath.toStdString();
    return ::testing::AssertionSuccess() << "wrote " << refpath.toStdString();
  }
  QImage ref(refpath);
  ref = ref.isNull() ? ref : ref.convertToFormat(QImage::Format_ARGB32);
  int differing = 0;
  QImage diff;
  if (!ref.isNull() && ref.size() == got.size()) {
    diff = QImage(got.size(), QImage::Format_ARGB32);
    for (int y = 0; y < got.height(); ++y) {
      const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
      const auto* r = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
      auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
      for (int x = 0; x < got.width(); ++x) {
        if (channeldiff(g[x], r[x]) > slack.channel) {
          ++differing;
          d[x] = qRgb(255, 0, 0);
        } else {
          const int grey = qGray(r[x]) / 3 + 160;
          d[x] = qRgb(grey, grey, grey);
        }
      }
    }
    if (differing <= slack.pixels * got.width() * got.height()) return ::testing::AssertionSuccess();
  }
  const QString out = outfolder() + "/" + QString::fromStdString(name);
  QDir().mkpath(outfolder());
  got.save(out + ".png");
  auto failure = ::testing::AssertionFailure();
  if (ref.isNull()) {
    failure << "no reference picture " << refpath.toStdString();
  } else if (ref.size() != got.size()) {
    failure << "drawn " << got.width() << "x" << got.height() << ", reference " << refpath.toStdString()
            << " is " << ref.width() << "x" << ref.height();
  } else {
    ref.save(out + "-reference.png");
    diff.save(out + "-diff.png");
    failure << differing << " of " << got.width() * got.height() << " pixels differ from "
            << refpath.toStdString() << " (difference: " << (out + "-diff.png").toStdString() << ")";
  }
  return failure << "; drawn: " << (out + ".png").toStdString()
                 << " (KVX_WRITE_PICTURES=1 writes it as the reference)";
}

inline ::testing::AssertionResult matchespicture(QWidget* widget, const std::string& name,
                                                 PICTURESLACK slack = {}) {
  return matchespicture(renderwidget(widget), name, slack);
}
