/*
 * Extends the simple parser with "$" constants kept in a name list, and stores that list as a
 * tagged block in a stream. While tokens are read, a "$" that the base reader leaves unread
 * becomes a constant token. Evaluating that token looks the name up and reads its stored text as a
 * number. Saving empties the stream and then appends one block per class in the chain, each
 * holding its list's text. Loading scans the whole stream for the block with the class's own tag,
 * and the file routines go through these stream routines.
 */
#include "base/parser/ConstParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <numbers>

#include "base/parser/ParserInternal.h"

using parser_detail::FindInChain;
using parser_detail::kTagConsts;
using parser_detail::Trim;

namespace {

// The stream emptied, where the device can be emptied.
void TruncateStream(QIODevice& Stream) {
  // Files are cut to zero length and buffers emptied; any other device keeps its old bytes, and
  // only its position is reset.
  if (auto* file = qobject_cast<QFileDevice*>(&Stream)) {
    file->resize(0);
  } else if (auto* buffer = qobject_cast<QBuffer*>(&Stream)) {
    buffer->buffer().clear();
  }
  Stream.seek(0);
}

}  // namespace

TConstParser::TConstParser(TSimpleParser* Parser) : TSimpleParser(Parser) {
  // Every change of the list goes on to the FonConst callback when one is set. The lambda holds
  // this, so it has to be unhooked before the parser goes.
  FConstList.OnChange = [this] {
    if (FonConst) FonConst(this);
  };
  // the default constants
  FConstList.Clear();
  // The defaults are stored as text, so $PI and $E go through ValueText here and are read back
  // through NumberValue like any user constant.
  FConstList.Add("$PI=" + ValueText(std::numbers::pi_v<long double>));
  FConstList.Add("$E=" + ValueText(std::numbers::e_v<long double>));
  FConstList.Add("$NULL=0");
}

TConstParser::~TConstParser() {
  // Unhooked before the members are destroyed, so no later change of the list calls back into this
  // parser.
  FConstList.OnChange = nullptr;
}

void TConstParser::ClearConsts() {
  FConstList.Clear();
}

void TConstParser::DelConst(const std::string& VName) {
  FConstList.DeleteName(VName);
}

void TConstParser::DoError(int Code) {
  // Codes of this class become messages naming the token or the file; any other code goes up to
  // the base class.
  switch (Code) {
    case peConstant:
      RaiseError("Konstante: " + FToken + " nicht vorhanden");
      break;
    case peFileMissing:
      RaiseError("Datei: " + FFileName + " nicht vorhanden");
      break;
    case peFileWrite:
      RaiseError("Datei: " + FFileName + " kann nicht geschrieben werden");
      break;
    default:
      TSimpleParser::DoError(Code);
  }
}

void TConstParser::ReadNextToken() {
  TSimpleParser::ReadNextToken();
  // The constant is read only when the base reader produced no token at all and stopped at a "$",
  // so a token the base class recognized is never replaced.
  if (FTokTyp == tTNone && FToken.empty() && CurChar() == '$') ReadConstToken();
}

void TConstParser::ReadConstToken() {
  FToken = "$";
  ++FReadPos;
  // The name after "$" must start with a letter: "$PI" gives the token "$PI", while "$1" is a
  // syntax error. The "$" stays in the token because the stored names carry it.
  if (!IsLetter(CurChar())) Error(peSyntax);
  while (IsLetter(CurChar()) || IsDigit(CurChar()) || CurChar() == '_') {
    FToken += CurChar();
    ++FReadPos;
  }
  FTokTyp = tTConst;
}

long double TConstParser::EvalOperand() {
  if (FTokTyp != tTConst) return TSimpleParser::EvalOperand();
  long double value = 0;
  // An unknown constant raises peConstant; a found one moves on to the next token, so the caller
  // sees what follows the operand.
  if (!FindConst(FToken, value)) Error(peConstant);
  ReadNextToken();
  return value;
}

bool TConstParser::FindConst(const std::string& Name, long double& Value) {
  std::string text;
  if (!FindInChain(this, &TConstParser::FConstList, Name, text)) return false;
  Value = NumberValue(text);
  return true;
}

long double TConstParser::GetConst(const std::string& VName) {
  std::string name = Trim(VName);
  if (name.empty()) Error(peEmptyConstName);
  // A bare name gets its "$": GetConst("PI") looks up "$PI".
  if (name[0] != '$') name.insert(0, 1, '$');
  return NumberValue(FConstList.Values(name));
}

void TConstParser::SetConst(const std::string& Vname, long double Value) {
  FConstList.Put(Vname, ValueText(Value));
}

void TConstParser::AppendBlock(QIODevice& Stream, uint16_t Tag, const TParserNameList& List) {
  const std::string text = Trim(List.Text());
  const auto n = static_cast<uint32_t>(text.size());
  // The header is six bytes, little-endian: two for the tag and four for the length. For example,
  // tag 0x0102 with 5 bytes of text gives 02 01 05 00 00 00.
  const char head[6] = {static_cast<char>(Tag & 0xFF),       static_cast<char>(Tag >> 8),
                        static_cast<char>(n & 0xFF),         static_cast<char>((n >> 8) & 0xFF),
                        static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  // Writing at the end appends this block after the blocks of the classes before it in the chain.
  Stream.seek(Stream.size());
  Stream.write(head, sizeof head);
  if (n > 0) Stream.write(text.data(), static_cast<qint64>(n));
}

void TConstParser::LoadBlock(QIODevice& Stream, uint16_t Tag, TParserNameList& List) {
  // The list is cleared first, so a stream without this tag leaves it empty.
  List.Clear();
  const qint64 size = Stream.size();
  qint64 pos = 0;
  // Blocks are walked from the start of the stream, so each class finds its block wherever it
  // lies. A block with another tag is skipped by its length.
  while (pos < size) {
    // every length is checked against the bytes left before anything is read or allocated
    if (size - pos < 6 || !Stream.seek(pos)) return;
    unsigned char head[6];
    if (Stream.read(reinterpret_cast<char*>(head), sizeof head) != 6) return;
    pos += 6;
    const auto tag = static_cast<uint16_t>(head[0] | head[1] << 8);
    // A length of 2^31 or more turns negative here and ends the walk. A matching block of length 0
    // also ends it and leaves the list empty.
    const auto length = static_cast<int32_t>(static_cast<uint32_t>(head[2]) | head[3] << 8 |
                                             head[4] << 16 | static_cast<uint32_t>(head[5]) << 24);
    if (tag == Tag) {
      if (length <= 0 || length > size - pos) return;
      const QByteArray text = Stream.read(length);
      if (text.size() == length) List.SetText(std::string_view(text.constData(), text.size()));
      return;
    }
    if (length < 0) return;
    pos += length;
  }
}

void TConstParser::SaveToStream(QIODevice& Stream) {
  // The truncation has to come before any block is appended. Derived classes call this first and
  // then append their own block.
  TruncateStream(Stream);
  AppendBlock(Stream, kTagConsts, FConstList);
}

void TConstParser::LoadFromStream(QIODevice& Stream) {
  LoadBlock(Stream, kTagConsts, FConstList);
}

void TConstParser::SaveToFile(const std::string& FileName) {
  // Set first, so that an error message names the file being written.
  FFileName = FileName;
  QBuffer buffer;
  // The whole stream is built in memory before the file is touched. QSaveFile replaces the file
  // only on commit, so a failing save leaves the old file in place.
  buffer.open(QIODevice::ReadWrite);
  SaveToStream(buffer);
  QSaveFile file(QString::fromUtf8(FileName));
  if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() ||
      !file.commit())
    Error(peFileWrite);
}

void TConstParser::LoadFrimFile(const std::string& FileName) {
  FFileName = FileName;
  QFile file(QString::fromUtf8(FileName));
  // A missing file and a file that cannot be opened both raise peFileMissing.
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) Error(peFileMissing);
  LoadFromStream(file);
}
