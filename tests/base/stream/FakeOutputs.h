#pragma once
// Stand-ins for the widget outputs of the report stream, with just the methods the stream calls
// by name: a status bar and a report panel that record what they are told. Their class names
// are the real ones, since the stream tells outputs apart by class name.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

class TStatusBar : public QObject {
  Q_OBJECT
 public:
  explicit TStatusBar(int Count = 0) : Panels(Count, QStringLiteral("alt")) {}

  Q_INVOKABLE bool SimplePanel() const { return Simple; }
  Q_INVOKABLE int PanelCount() const { return static_cast<int>(Panels.size()); }
  Q_INVOKABLE QString PanelText(int Index) const { return Panels.value(Index); }
  Q_INVOKABLE void SetPanelText(int Index, const QString& Text) { Panels[Index] = Text; }
  Q_INVOKABLE void SetSimpleText(const QString& Text) { SimpleText = Text; }

  bool Simple = false;
  QStringList Panels;
  QString SimpleText;
  int Repaints = 0;

 public Q_SLOTS:
  void repaint() { ++Repaints; }
};

class TReportPanel : public QObject {
  Q_OBJECT
 public:
  struct TCall {
    std::string Method;
    QByteArray Text;
    int ArtOfText;
    qint32 hObj;
    bool operator==(const TCall&) const = default;
  };

  Q_INVOKABLE void Write_Text(const QByteArray& sText, int artOfText, qint32 hObj) {
    Record("Write_Text", sText, artOfText, hObj);
  }
  Q_INVOKABLE void Write_Strings(const QByteArray& sList, int artOfText, qint32 hObj) {
    Record("Write_Strings", sList, artOfText, hObj);
  }
  Q_INVOKABLE void RepaintProtokoll() { ++Repaints; }

  std::vector<TCall> Calls;
  int Repaints = 0;
  // What a write raises: nothing, a std::exception with this text, or (when ThrowInt) an int.
  std::string Throw;
  bool ThrowInt = false;

 private:
  void Record(const char* Method, const QByteArray& Text, int ArtOfText, qint32 hObj) {
    if (ThrowInt) throw 42;
    if (!Throw.empty()) throw std::runtime_error(Throw);
    Calls.push_back({Method, Text, ArtOfText, hObj});
  }
};

inline void PrintTo(const TReportPanel::TCall& c, std::ostream* os) {
  *os << c.Method << "(\"" << c.Text.toStdString() << "\", " << c.ArtOfText << ", " << c.hObj
      << ")";
}
