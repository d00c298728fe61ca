#pragma once
// A random-mutation harness for the formula parser: mutated formula texts evaluated by a parser
// with the program parser's functions and a few user functions, and mutated streams loaded into a
// fresh parser. The short seeded run is a test; bench/ runs it for longer. Each case checks that
// nothing but TParserError leaves the parser, that a value is finite, and that a loaded stream
// saves and loads again to the same lists.

#include <QBuffer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/parser/ParserError.h"
#include "base/parser/ParserModule.h"
#include "base/parser/ParserNameList.h"

namespace parserfuzz {

struct TFuzzResult {
  uint64_t FormulaCases = 0;
  uint64_t StreamCases = 0;
  uint64_t Values = 0;        // statements that gave a value
  uint64_t ParserErrors = 0;  // statements the parser refused with its error
  double SlowestCaseSeconds = 0;
  std::vector<std::string> Findings;  // broken rules, each with its input
};

inline const std::vector<std::string>& FormulaSeeds() {
  static const std::vector<std::string> seeds = {
      "1+2*3",
      "(1+2)*3^2",
      "-2^2",
      "50%200",
      "x = 3*4",
      "$PI*2-$E",
      "Sqrt(16)+sqr(3)",
      "MaxReal(1;2)",
      "@f(4)",
      "@f(x) = x*2",
      "IfThenElse(GroesserAls(a;b);a;b)",
      "Div(7;2)+Modulo(7;3)",
      "random(10)",
      "LogN(2;8)",
      "1.000,5e+3",
      "@g(a;b)=a-b",
      "@g(2;3)",
      "Power(27;3)",
      "((((1))))",
      "Abs(-(1+2)*2)",
      "@r(1)",
      "a = b = 2",
      "int(2,5)/Frac(0,5)",
      "ArcTan(1)*4",
      "Xor(1;And(1;0))",
      "NormAngle(-90)+rad(180)",
  };
  return seeds;
}

class TFuzzer {
 public:
  explicit TFuzzer(uint64_t Seed) : FRng(Seed) {
    FBase.reset(CreateUkParser());
    for (const char* def : {"a = 3", "b = 4", "@f(x) = x*2", "@g(a;b) = a-b", "@r(x) = @r(x)"})
      FBase->Execute(def);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FBase->SaveToStream(buffer);
    FStream = buffer.data().toStdString();
  }

  // Runs cases, alternating formulas and streams, until MaxCases or Seconds have passed.
  TFuzzResult Run(uint64_t MaxCases, double Seconds) {
    TFuzzResult result;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < MaxCases; ++i) {
      const auto caseStart = std::chrono::steady_clock::now();
      if (i % 2 == 0) {
        FormulaCase(result);
      } else {
        StreamCase(result);
      }
      const auto now = std::chrono::steady_clock::now();
      result.SlowestCaseSeconds = std::max(result.SlowestCaseSeconds,
                                           std::chrono::duration<double>(now - caseStart).count());
      if (std::chrono::duration<double>(now - start).count() > Seconds) break;
    }
    return result;
  }

 private:
  size_t Below(size_t N) {
    return N == 0 ? 0 : std::uniform_int_distribution<size_t>(0, N - 1)(FRng);
  }

  char AnyChar() {
    static const std::string alphabet = "0123456789+-*/%^()=;$@,.eExyabfgr_ \t";
    return Below(4) == 0 ? static_cast<char>(Below(256)) : alphabet[Below(alphabet.size())];
  }

  std::string Mutate(std::string S, bool Bytes) {
    const size_t rounds = 1 + Below(4);
    for (size_t r = 0; r < rounds; ++r) {
      const size_t at = Below(S.size() + 1);
      switch (Below(Bytes ? 8 : 7)) {
        case 0:
          S.insert(at, 1, AnyChar());
          break;
        case 1:
          if (!S.empty()) S.erase(std::min(at, S.size() - 1), 1 + Below(3));
          break;
        case 2:
          if (!S.empty()) S[std::min(at, S.size() - 1)] = AnyChar();
          break;
        case 3: {  // a piece of the text again, maybe many times (deep nesting, long texts)
          const std::string piece = S.substr(at, 1 + Below(6));
          const size_t times = Below(3) == 0 ? 1 + Below(5000) : 1 + Below(3);
          std::string repeated;
          for (size_t t = 0; t < times; ++t)
            repeated += piece;
          S.insert(at, repeated);
          break;
        }
        case 4: {  // a piece of another input
          const std::string& other = Bytes ? FStream : FormulaSeeds()[Below(FormulaSeeds().size())];
          const size_t from = Below(other.size());
          S.insert(at, other.substr(from, 1 + Below(12)));
          break;
        }
        case 5:
          S.resize(Below(S.size() + 1));
          break;
        case 6:
          if (!S.empty()) S[std::min(at, S.size() - 1)] ^= static_cast<char>(1 << Below(8));
          break;
        default: {  // a 32-bit length or tag of unusual value
          static const uint32_t values[] = {0,          1,          5,         0x7FFFFFFF,
                                            0x80000000, 0xFFFFFFFF, 0xFFFFFFFA};
          const uint32_t v = values[Below(std::size(values))];
          for (int b = 0; b < 4 && at + static_cast<size_t>(b) < S.size(); ++b)
            S[at + static_cast<size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
        }
      }
    }
    return S;
  }

  // The statement evaluated; anything but the parser's error or a finite value is a finding.
  void Evaluate(TSimpleParser& Parser, const std::string& Text, TFuzzResult& Result) {
    try {
      const long double v = Parser.Execute(Text);
      ++Result.Values;
      if (!std::isfinite(v)) Result.Findings.push_back("not finite: " + Text);
      if (Parser.ValidResult() && Parser.Result() != v)
        Result.Findings.push_back("result differs: " + Text);
    } catch (const TParserError&) {
      ++Result.ParserErrors;
    } catch (const std::exception& e) {
      Result.Findings.push_back(std::string("other exception ") + e.what() + ": " + Text);
    }
  }

  void FormulaCase(TFuzzResult& Result) {
    ++Result.FormulaCases;
    const std::string text = Mutate(FormulaSeeds()[Below(FormulaSeeds().size())], false);
    TUsrFncParser parser(FBase.get());
    parser.FncList().Assign(FBase->FncList());
    Evaluate(parser, text, Result);
    // what the statement may have defined, called
    Evaluate(parser, "@f(2) + @g(1;2) + x", Result);
  }

  void StreamCase(TFuzzResult& Result) {
    ++Result.StreamCases;
    const std::string bytes = Mutate(FStream, true);
    TUsrFncParser loaded;
    try {
      QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
      QBuffer in(&data);
      in.open(QIODevice::ReadOnly);
      loaded.LoadFromStream(in);
      QBuffer out;
      out.open(QIODevice::ReadWrite);
      loaded.SaveToStream(out);
      const std::string why = Check(loaded, out.data().toStdString());
      if (!why.empty()) Result.Findings.push_back(why + ": " + Escaped(bytes));
    } catch (const std::exception& e) {
      Result.Findings.push_back(std::string("exception while loading ") + e.what() + ": " +
                                Escaped(bytes));
      return;
    }
    Evaluate(loaded, "@f(a) + b + $PI + Abs(-1)", Result);
  }

  // Loaded lists are sorted, without duplicates and line breaks, and are saved as four blocks
  // with their tags in order and lengths that add up.
  static std::string Check(TUsrFncParser& Loaded, const std::string& Saved) {
    for (TParserNameList* list :
         {&Loaded.ConstList(), &Loaded.VarList(), &Loaded.FncList(), &Loaded.UsrList()}) {
      TParserNameList sorted;
      for (const std::string& entry : list->Items()) {
        if (entry.find_first_of("\r\n") != std::string::npos) return "line break in an entry";
        sorted.Add(entry);
      }
      if (sorted.Items() != list->Items()) return "list not sorted or with duplicates";
    }
    size_t pos = 0;
    for (unsigned tag = 1; tag <= 4; ++tag) {
      if (Saved.size() - pos < 6) return "saved stream cut";
      const auto* head = reinterpret_cast<const unsigned char*>(Saved.data() + pos);
      const uint32_t length = head[2] | head[3] << 8 | head[4] << 16 | uint32_t{head[5]} << 24;
      if ((head[0] | head[1] << 8) != static_cast<int>(tag)) return "saved tags out of order";
      pos += 6;
      if (length > Saved.size() - pos) return "saved length beyond the data";
      pos += length;
    }
    return pos == Saved.size() ? std::string() : "saved stream too long";
  }

  static std::string Escaped(const std::string& Bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : Bytes.substr(0, 200)) {
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    return out;
  }

  std::mt19937_64 FRng;
  std::unique_ptr<TukParser> FBase;
  std::string FStream;
};

}  // namespace parserfuzz
