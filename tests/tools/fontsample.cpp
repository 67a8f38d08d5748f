// Draws the faces the console's screens use into a picture, under whatever font configuration
// FONTCONFIG_FILE names (the font library reads it once a process, so a test that compares
// two configurations runs this program once for each):
//
//   kvxfontsample <picture.png> <faces.txt>
//
// One row a sample: texts of the views' styles (a named face, the default face, bold, small
// and anti-aliased), the HUI dialogs' "Monospace" and the windows' own font. faces.txt gets
// one line a sample, "<sample>: <family> <style>" as drawn, and a last line "extra:" with
// those of a few well-known faces of other font packages that the configuration can see.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "views/textcontrols.h"
#include "views/textstyle.h"

// Qt's font setup keeps fontconfig's caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

QFont styled(const char* face, int points, bool bold, bool antialias) {
  TEXTSTYLE s;
  s.fontname = face;
  s.fontheight = points;
  s.bold = bold ? 1 : 0;
  s.antialias = antialias ? 1 : 0;
  return stylefont(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvxfontsample <picture.png> <faces.txt>\n");
    return 2;
  }
  QApplication app(argc, argv);
  QFont mono(QStringLiteral("Monospace"));  // as the HUI dialogs ask for it
  mono.setStyleHint(QFont::TypeWriter);
  struct SAMPLE {
    const char* name;
    QFont font;
    const char* text;
  };
  const std::vector<SAMPLE> samples = {
      {"style F:Arial H:20", styled("Arial", 20, false, false), "Use Factory Defaults"},
      {"style H:9", styled("", 9, false, false), "CH 24 -12.5 dB"},
      {"style H:14 B:1", styled("", 14, true, false), "GROUP 3"},
      {"style H:7 L:1", styled("Lucida Console", 7, false, true), "0123456789 +-.:"},
      {"Monospace", mono, "HUI 01 [PLAY]"},
      {"window", QApplication::font(), "Retry Apply Cancel"},
  };
  const int rowheight = 34;
  QImage picture(360, rowheight * int(samples.size()), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  std::ofstream faces(argv[2]);
  {
    QPainter p(&picture);
    p.setPen(Qt::black);
    int y = 0;
    for (const SAMPLE& s : samples) {
      p.setFont(s.font);
      p.drawText(QRect(4, y, picture.width() - 8, rowheight), Qt::AlignVCenter | Qt::AlignLeft,
                 QString::fromLatin1(s.text));
      const QFontInfo info(s.font);
      faces << s.name << ": " << info.family().toStdString() << ' ' << info.styleName().toStdString()
            << '\n';
      y += rowheight;
    }
  }
  const QStringList families = QFontDatabase::families();
  faces << "extra:";
  for (const char* f : {"Nimbus Sans", "Nimbus Mono PS", "Noto Mono", "Noto Sans Mono"}) {
    // (a family that two foundries make is listed once for each, as "<family> [<foundry>]")
    const QString name = QString::fromLatin1(f);
    for (const QString& family : families) {
      if (family == name || family.startsWith(name + QStringLiteral(" ["))) {
        faces << ' ' << f << ';';
        break;
      }
    }
  }
  faces << '\n';
  faces.close();
  if (!faces || !picture.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "kvxfontsample: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
