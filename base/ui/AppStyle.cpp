#include "base/ui/AppStyle.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

const char* const kDefaultFontFamily = "MS Sans Serif";

void PrepareApplication() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QString SansSerifSubstitute() {
  // The first of these that is installed; else whatever the font system calls sans.
  static const char* const kCandidates[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans",
                                            "FreeSans"};
  const QStringList families = QFontDatabase::families();
  for (const char* name : kCandidates)
    if (families.contains(QLatin1String(name), Qt::CaseInsensitive)) return QLatin1String(name);
  return QStringLiteral("Sans Serif");
}

void InitApplicationStyle() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
    // The platform theme may bring a palette of its own; the system colours resolve against
    // Fusion's.
    QApplication::setPalette(fusion->standardPalette());
  }
  const QString sans = SansSerifSubstitute();
  for (const char* classic : {"MS Sans Serif", "Microsoft Sans Serif"}) {
    QFont::removeSubstitutions(QLatin1String(classic));
    QFont::insertSubstitution(QLatin1String(classic), sans);
  }
  QFont font{QString::fromLatin1(kDefaultFontFamily)};
  font.setPointSize(kDefaultFontPointSize);
  QApplication::setFont(font);
}
