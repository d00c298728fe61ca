/*
 * Keeps a report stream's registered outputs and hands each report line to all of them. An
 * output's kind is settled once, at registration, from the class names its meta-object inherits,
 * and is stored beside a guarded pointer. Sending switches on that stored kind: file devices and
 * string-list models are written directly, while memos, report panels and status bars are driven
 * by name through QMetaObject::invokeMethod. Each walk first drops outputs whose objects are gone
 * and then works on a copy of the list. A missing method or a short file write throws
 * std::runtime_error to the caller, and the line count falls to zero on each non-null AddStream
 * and each RemoveStream.
 */
#include "base/stream/TBReport.h"

#include <QByteArray>
#include <QFileDevice>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include <algorithm>
#include <stdexcept>

#include "platform/sink/ErrorSink.h"

// Object turns null once the output is destroyed, which is what DropDestroyed and the live checks
// test; Kind holds the one output bit chosen at registration.
struct TTBReport::TOutput {
  QPointer<QObject> Object;
  TReportOutput Kind;
};

namespace {

// Class names as the meta-object knows them, in the order the outputs are told apart.
struct TOutputClass {
  const char* ClassName;
  TReportOutput Kind;
};
// The first class the object inherits decides its kind, so an object that inherits more than one
// listed class takes the kind of the earliest row.
constexpr TOutputClass OutputClasses[] = {
    {"QPlainTextEdit", roMemo},         {"QTextEdit", roMemo},
    {"QStringListModel", roStringList}, {"QFileDevice", roFileStream},
    {"TReportPanel", roReportPanel},    {"TStatusBar", roStatusBar},
};

// The kind of output os is; 0 for anything else.
uint8_t OutputKindOf(const QObject& os) {
  // inherits matches the class itself or any of its bases by name, and the result is always a
  // single output bit or 0.
  for (const TOutputClass& c : OutputClasses)
    if (os.inherits(c.ClassName)) return c.Kind;
  return 0;
}

// Calls a method of an output by name, at once; a method the output lacks is its failure.
template <typename... Args>
void Invoke(QObject* Object, const char* Method, Args... A) {
  // DirectConnection runs the method before invokeMethod returns, so return arguments such as
  // SimplePanel's are filled in by then; invokeMethod yields false when no method of that name and
  // signature exists.
  if (!QMetaObject::invokeMethod(Object, Method, Qt::DirectConnection, A...))
    throw std::runtime_error(std::string(Object->metaObject()->className()) + "::" + Method +
                             " cannot be called");
}

QString Text16(const std::string& s) {
  // The string is read as UTF-8 together with its byte length, so a zero byte inside it is kept
  // and does not end the text.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray Bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

void WriteAll(QFileDevice& File, const QByteArray& Data) {
  // A short write is taken as failure, and the device's error text becomes the exception message.
  if (File.write(Data) != Data.size())
    throw std::runtime_error(File.errorString().toUtf8().toStdString());
}

void WriteLine(QFileDevice& File, const std::string& s) {
  WriteAll(File, Bytes(s));
  // A file line always ends in CR LF, whatever the platform.
  WriteAll(File, QByteArrayLiteral("\r\n"));
}

void AppendToMemo(QObject* Memo, const QString& Line) {
  if (Memo->inherits("QPlainTextEdit")) {
    Invoke(Memo, "appendPlainText", Q_ARG(QString, Line));
    return;
  }
  // QTextEdit::append takes anything that looks like markup as rich text: hand it markup that
  // shows the line as it is, blanks included.
  Invoke(Memo, "append",
         Q_ARG(QString, QStringLiteral("<span style=\"white-space:pre\">") + Line.toHtmlEscaped() +
                            QStringLiteral("</span>")));
}

void AppendToList(QStringListModel& List, const QStringList& Lines) {
  const int row = List.rowCount();
  // Rows are added at the end: a model with 3 rows that receives 2 lines gets rows 3 and 4, filled
  // in order.
  List.insertRows(row, static_cast<int>(Lines.size()));
  for (int i = 0; i < Lines.size(); ++i)
    List.setData(List.index(row + i), Lines[i]);
}

// The label a status bar with two panels shows beside the line; none keeps the one it has.
const char* StatusBarLabel(TArtOfText artOfText) {
  // rpText, rpISY and any other kind give no label, so panel 0 keeps whatever text it already
  // shows.
  switch (artOfText) {
    case rpInfo:
      return "[INFO]";
    case rpWarning:
      return "[WARN]";
    case rpError:
      return "[ERR]";
    default:
      return nullptr;
  }
}

void ShowOnStatusBar(QObject* Bar, const QString& Line, TArtOfText artOfText) {
  // A simple bar shows the whole line. With exactly two panels, panel 0 takes the kind label and
  // panel 1 the line. With one panel or three or more, panel 0 takes the line, and with none only
  // the repaint follows.
  bool simple = false;
  Invoke(Bar, "SimplePanel", Q_RETURN_ARG(bool, simple));
  if (simple) {
    Invoke(Bar, "SetSimpleText", Q_ARG(QString, Line));
  } else {
    int panels = 0;
    Invoke(Bar, "PanelCount", Q_RETURN_ARG(int, panels));
    if (panels == 2) {
      if (const char* label = StatusBarLabel(artOfText))
        Invoke(Bar, "SetPanelText", Q_ARG(int, 0), Q_ARG(QString, QString::fromLatin1(label)));
      Invoke(Bar, "SetPanelText", Q_ARG(int, 1), Q_ARG(QString, Line));
    } else if (panels > 0) {
      Invoke(Bar, "SetPanelText", Q_ARG(int, 0), Q_ARG(QString, Line));
    }
  }
  Invoke(Bar, "repaint");
}

}  // namespace

TTBReport::TTBReport(TReportOutputs Allowed) : FAllowed(Allowed) {}

TTBReport::~TTBReport() = default;

void TTBReport::DropDestroyed() {
  // Removes every registration whose object has been destroyed, including repeated registrations
  // of the same object.
  std::erase_if(FOutputs, [](const TOutput& o) { return o.Object.isNull(); });
}

void TTBReport::ForEachOutput(const std::function<void(TReportOutput, QObject*)>& Call) {
  DropDestroyed();
  // an output may add or remove outputs, or destroy one, while it is called: work on a copy
  const std::vector<TOutput> outputs = FOutputs;
  for (const TOutput& o : outputs)
    if (QObject* object = o.Object.data()) Call(o.Kind, object);
}

// The count wraps around: 2147483647 plus one line gives -2147483648.
void TTBReport::CountLines(size_t Lines) {
  // 32 bits that wrap, as the count always did
  FCount = static_cast<int32_t>(static_cast<uint32_t>(FCount) + static_cast<uint32_t>(Lines));
}

void TTBReport::AddStream(QObject* os) {
  if (!os) return;
  DropDestroyed();
  const uint8_t kind = OutputKindOf(*os);
  // The test is zero both for an unknown class (kind 0) and for a known kind this deliverable does
  // not accept, such as a memo in the service.
  if (kind & FAllowed) {
    FOutputs.push_back({os, static_cast<TReportOutput>(kind)});
  } else {
    const std::string text =
        std::string("TBReport.AddStream Typ <") + os->metaObject()->className() + "> nicht erlaubt";
    ShowMessagePChar(text.c_str());
  }
  // The count is reset after a refusal too.
  FCount = 0;
}

void TTBReport::RemoveStream(QObject* os) {
  DropDestroyed();
  // compared by address only: os may be gone already
  auto found = std::find_if(FOutputs.begin(), FOutputs.end(),
                            [os](const TOutput& o) { return os && o.Object.data() == os; });
  if (found != FOutputs.end()) FOutputs.erase(found);
  FCount = 0;
}

void TTBReport::SendMessage(const std::string& s, TArtOfText artOfText) {
  // The line is counted before it is sent, so it counts even when no output is registered or an
  // output throws.
  CountLines(1);
  const QString line = Text16(s);
  ForEachOutput([&](TReportOutput Kind, QObject* Object) {
    switch (Kind) {
      case roMemo:
        AppendToMemo(Object, line);
        break;
      case roStringList:
        AppendToList(*static_cast<QStringListModel*>(Object), QStringList{line});
        break;
      case roFileStream:
        // The file receives the caller's original bytes, not a re-encoding of the QString.
        WriteLine(*static_cast<QFileDevice*>(Object), s);
        break;
      case roReportPanel:
        // The panel gets the raw bytes, the kind as an int and a zero third argument.
        Invoke(Object, "Write_Text", Q_ARG(QByteArray, Bytes(s)),
               Q_ARG(int, static_cast<int>(artOfText)), Q_ARG(qint32, 0));
        break;
      case roStatusBar:
        ShowOnStatusBar(Object, line, artOfText);
        break;
    }
  });
}

void TTBReport::SendMessages(const std::string& s) {
  const std::vector<std::string> lines = SplitLines(s);
  // Each split line counts on its own: "a\r\nb\nc" adds 3.
  CountLines(lines.size());
  QStringList lines16;
  for (const std::string& l : lines)
    lines16.push_back(Text16(l));
  ForEachOutput([&](TReportOutput Kind, QObject* Object) {
    switch (Kind) {
      case roMemo:
        // Unlike SendMessage, which appends, this replaces the memo's whole content with the lines
        // joined by LF.
        Invoke(Object, "setPlainText", Q_ARG(QString, lines16.join(QLatin1Char('\n'))));
        break;
      case roStringList:
        AppendToList(*static_cast<QStringListModel*>(Object), lines16);
        break;
      case roFileStream:
        for (const std::string& l : lines)
          WriteLine(*static_cast<QFileDevice*>(Object), l);
        break;
      case roReportPanel:
        // The report panel receives the unsplit text, always marked rpText.
        Invoke(Object, "Write_Strings", Q_ARG(QByteArray, Bytes(s)),
               Q_ARG(int, static_cast<int>(rpText)), Q_ARG(qint32, 0));
        break;
      case roStatusBar:
        // Status bars receive nothing from multi-line sends.
        break;
    }
  });
}

void TTBReport::SendMessageUnderlined(const std::string& s, TArtOfText artOfText) {
  SendMessage(s, artOfText);
  // The dashes count characters, not bytes: "Grüße" takes 5 dashes although it is 7 bytes long.
  // The underline is a second counted line of kind rpText.
  if (!s.empty()) SendMessage(std::string(Utf8Length(s), '-'), rpText);
}

void TTBReport::SendMessageTab(const std::string& s, TArtOfText artOfText, int32_t iTabWidth) {
  // A width of 0 gives 5 blanks, a negative width gives none, and 3 gives 3.
  const int32_t blanks = iTabWidth == 0 ? 5 : std::max(iTabWidth, 0);
  SendMessage(std::string(static_cast<size_t>(blanks), ' ') + s, artOfText);
}

void TTBReport::Repaint() {
  ForEachOutput([](TReportOutput Kind, QObject* Object) {
    // Only memos and report panels are repainted; other outputs are passed over.
    if (Kind == roMemo) Invoke(Object, "repaint");
    if (Kind == roReportPanel) Invoke(Object, "RepaintProtokoll");
  });
}

bool TTBReport::IsConnectReportPanel() const {
  // Being const, this does not call DropDestroyed, so destroyed entries are skipped through their
  // null pointers.
  return std::any_of(FOutputs.begin(), FOutputs.end(), [](const TOutput& o) {
    return o.Kind == roReportPanel && !o.Object.isNull();
  });
}

int32_t TTBReport::OutputCount() const {
  // Entries whose objects are gone can stay in FOutputs until the next DropDestroyed, so only live
  // ones are counted.
  return static_cast<int32_t>(std::count_if(FOutputs.begin(), FOutputs.end(),
                                            [](const TOutput& o) { return !o.Object.isNull(); }));
}
