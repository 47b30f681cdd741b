#include "snk_json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "util/base/util_charutil.h"
#include "util/base/util_msg.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"
#include "util/stream/util_textstreampos.h"

namespace {

// Info 0 of every message is the position in the JSON ("name|line,col");
// the writer names the node's position instead, or its own name.

// Info 1 RapidJSON's text for the error.
constexpr char c_codeSyntax[] = "tools/snk/snk_json.syntax";
constexpr char c_templSyntax[] = "JSON syntax error: [#1].";
// Info 1 what belongs where the value stands; for the two others the key.
constexpr char c_codeForm[] = "tools/snk/snk_json.form";
constexpr char c_templExpecting[] = "Expecting [#1].";
constexpr char c_templUnknownKey[] =
    "Unknown key \"[1]\": a field has the keys \"name\", \"ints\", \"floats\", \"strs\" and "
    "\"chunks\".";
constexpr char c_templDuplicateKey[] = "Key \"[1]\" given twice: a field has each key once.";
// Info 1 the number as it stands.
constexpr char c_codeIntRange[] = "tools/snk/snk_json.int_range";
constexpr char c_templIntRange[] = "Integer [1] is out of the 32-bit range.";
constexpr char c_codeFloatRange[] = "tools/snk/snk_json.float_range";
constexpr char c_templFloatRange[] = "Number [1] is beyond the float range.";
// Reading: no info 1. Writing: info 1 the text.
constexpr char c_codeNotUtf8[] = "tools/snk/snk_json.not_utf8";
constexpr char c_templNotUtf8Read[] =
    "A \\u escape stands for a lone surrogate, which no UTF-8 text holds.";
constexpr char c_templNotUtf8Write[] =
    "Text \"[1]\" is not valid UTF-8, which JSON requires: written up to its first bad byte.";
// Info 1 the value.
constexpr char c_codeFloatNotFinite[] = "tools/snk/snk_json.float_not_finite";
constexpr char c_templFloatNotFinite[] =
    "Float value [1] is not finite, which JSON cannot hold: left out.";
// Info 1 the limit.
constexpr char c_codeChunkTooDeep[] = "tools/snk/snk_json.chunk_too_deep";
constexpr char c_templChunkTooDeepRead[] = "Chunks nested deeper than [1] levels.";
constexpr char c_templChunkTooDeepWrite[] = "Chunk nested deeper than [1] levels: written empty.";

constexpr char c_keyName[] = "name";
constexpr char c_keyInts[] = "ints";
constexpr char c_keyFloats[] = "floats";
constexpr char c_keyStrs[] = "strs";
constexpr char c_keyChunks[] = "chunks";

constexpr int c_blockSize = 1 << 16;
// Room for any int or shortest float.
constexpr int c_numRoom = 32;
// Spaces per level of the layout; a chunk nests two, its brackets and its
// fields' line.
constexpr int c_indent = 2;

constexpr unsigned c_parseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
    rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

constexpr bool IsPunct(int ch) {
  return ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == ',' || ch == ':' || ch == '"';
}

mrv_CUtilStr StrOf(std::string_view text) {
  mrv_CUtilStrBuf buf;
  buf.Append(text.data(), static_cast<int>(text.size()));
  return mrv_CUtilStr(buf);
}

mrv_CUtilStr LimitText() {
  mrv_CUtilStrBuf buf;
  buf.AppendInt(c_mrvSnkMaxChunkDepth);
  return mrv_CUtilStr(buf);
}

template <class T>
int FormatNumber(char (&buf)[c_numRoom], T value) {
  // Without a format, to_chars gives a float's shortest text that reads
  // back bit-identical.
  return static_cast<int>(std::to_chars(buf, buf + c_numRoom, value).ptr - buf);
}

// --- reading -------------------------------------------------------------------

struct Pos {
  int line;
  int column;
};

mrv_CUtilStr PosText(const mrv_CUtilStr& name, Pos pos) {
  return mrv_CUtilTextStreamPos(name, pos.line, pos.column).FormatStd();
}

// RapidJSON's input stream over ours, a block at a time. It counts lines
// and columns as the snake text reader does, keeps the positions of the
// last bytes (RapidJSON names some errors a few bytes back, at the start
// of an escape or of a character) and follows the tokens far enough to
// know where the current one started, for reports about a value.
class JsonIn {
 public:
  using Ch = char;

  explicit JsonIn(mrv_CUtilStream* stream) : m_stream(stream), m_block(c_blockSize) {
    // A byte order mark takes no column.
    while (m_end < 3 && !m_ended) Read();
    if (m_end >= 3 && std::memcmp(m_block.data(), "\xef\xbb\xbf", 3) == 0) {
      m_at = 3;
      m_offset = 3;
    }
  }

  Ch Peek() { return m_at < m_end || Refill() ? static_cast<Ch>(m_block[m_at]) : '\0'; }
  Ch Take() {
    if (m_at == m_end && !Refill()) return '\0';
    const unsigned char byte = m_block[m_at++];
    m_ring[m_offset % c_ringSize] = GetPos();
    ++m_offset;
    NoteToken(byte);
    Count(byte);
    return static_cast<Ch>(byte);
  }
  size_t Tell() const { return m_offset; }
  // The true end, where Peek's '\0' may also be a zero byte.
  bool IsEnd() { return m_at == m_end && !Refill(); }

  // Only in-situ parsing, which is not asked for, writes to the input.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

  // The position of the next byte.
  Pos GetPos() const { return {m_pos.Line, m_pos.Column}; }
  Pos GetTokenPos() const { return m_token; }
  Pos GetPosAt(size_t offset) const {
    if (offset >= m_offset) return GetPos();
    if (m_offset - offset <= c_ringSize) return m_ring[offset % c_ringSize];
    // Only a long number is named this far back, from its start.
    return m_token;
  }

 private:
  static constexpr size_t c_ringSize = 32;

  void Read() {
    const int got = m_stream->ReadPartial(c_blockSize - m_end, m_block.data() + m_end);
    if (got > 0) {
      m_end += got;
    } else {
      m_ended = true;
    }
  }
  bool Refill() {
    if (m_ended) return false;
    m_at = m_end = 0;
    Read();
    return m_end > 0;
  }

  // A token starts at a byte that is no blank and does not go on a word
  // (a number or a literal); a string runs to its closing quote.
  void NoteToken(unsigned char byte) {
    if (m_inStr) {
      if (m_escape) {
        m_escape = false;
      } else if (byte == '\\') {
        m_escape = true;
      } else if (byte == '"') {
        m_inStr = false;
      }
      return;
    }
    const bool blank = mrv_CUtilCharUtil::IsNewLineTabBlank(byte);
    const bool word = !blank && !IsPunct(byte);
    if (!blank && !(word && m_inWord)) m_token = GetPos();
    m_inWord = word;
    m_inStr = byte == '"';
  }

  // A column per character, decoded from UTF-8 for the rule on U+FEFF; a
  // byte that starts no sequence takes one of its own.
  void Count(unsigned char byte) {
    if (byte >= 0x20 && byte < 0x80) {
      ++m_pos.Column;
    } else if (byte < 0x80) {
      m_pos.HandleUnicodeChar(byte);
    } else if (byte < 0xC0 && m_need > 0) {
      m_char = (m_char << 6) | (byte & 0x3F);
      if (--m_need == 0) m_pos.HandleUnicodeChar(m_char);
    } else {
      m_need = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
      m_char = byte & (0x3F >> m_need);
      if (m_need == 0) ++m_pos.Column;
    }
  }

  mrv_CUtilStream* m_stream;
  std::vector<unsigned char> m_block;
  int m_at = 0;
  int m_end = 0;
  bool m_ended = false;
  size_t m_offset = 0;
  mrv_CUtilTextStreamPos m_pos{mrv_CUtilStr(), 1, 1};
  std::array<Pos, c_ringSize> m_ring{};
  Pos m_token{1, 1};
  bool m_inStr = false;
  bool m_escape = false;
  bool m_inWord = false;
  int m_need = 0;
  int m_char = 0;
};

// What the next value must be: in a chunk a field, in a field the value of
// its last key, in a value array an element.
enum class Expect { Document, Field, Name, Ints, Floats, Strs, Chunks, Int, Float, Str, Chunk };

constexpr const char* c_expectText[] = {
    "an array of fields as the document",
    "a field object",
    "a string as the value of \"name\"",
    "an array of integers as the value of \"ints\"",
    "an array of numbers as the value of \"floats\"",
    "an array of strings as the value of \"strs\"",
    "an array of chunks as the value of \"chunks\"",
    "an integer in \"ints\"",
    "a number in \"floats\"",
    "a string in \"strs\"",
    "a chunk (an array of fields) in \"chunks\"",
};
static_assert(std::size(c_expectText) == static_cast<size_t>(Expect::Chunk) + 1);
constexpr char c_expectNameKey[] = "the key \"name\" in every field";
constexpr char c_expectEnd[] = "nothing but blanks after the document";

bool FindKey(std::string_view text, Expect& key) {
  static constexpr std::pair<const char*, Expect> c_keys[] = {{c_keyName, Expect::Name},
                                                              {c_keyInts, Expect::Ints},
                                                              {c_keyFloats, Expect::Floats},
                                                              {c_keyStrs, Expect::Strs},
                                                              {c_keyChunks, Expect::Chunks}};
  for (const auto& [name, slot] : c_keys) {
    if (text == name) {
      key = slot;
      return true;
    }
  }
  return false;
}

constexpr unsigned KeyBit(Expect key) { return 1u << static_cast<unsigned>(key); }

// from_chars leaves a value out of the float range alone, one too large or
// so small that it rounds to zero. The two sides lie some 80 decades apart:
// the place of the leading digit and the exponent tell them apart. The text
// is a JSON number, and not zero.
bool IsAboveFloatRange(std::string_view text) {
  constexpr int64_t c_cap = int64_t{1} << 40;  // beyond any range, far from overflow
  const size_t expAt = std::min(text.find_first_of("eE"), text.size());
  const std::string_view mantissa = text.substr(0, expAt);
  const auto point = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
  const auto lead = static_cast<int64_t>(mantissa.find_first_of("123456789"));
  const int64_t place = lead < point ? point - lead - 1 : point - lead;
  int64_t exponent = 0;
  if (expAt < text.size()) {
    std::string_view digits = text.substr(expAt + 1);
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (result.ec != std::errc() || exponent > c_cap) exponent = c_cap;
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

// RapidJSON encodes a \u escape of a lone low surrogate as it stands
// (ED B0..BF ..); no UTF-8 text holds such bytes, and raw ones are refused
// by the validation already.
bool HasSurrogate(std::string_view text) {
  for (size_t at = text.find('\xed'); at != std::string_view::npos;
       at = text.find('\xed', at + 1)) {
    if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0) return true;
  }
  return false;
}

// The SAX handler that builds the tree as the document goes, with a level
// for each chunk, field and value array open. It stops at the first
// failure and keeps its message.
class TreeBuild : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuild> {
 public:
  TreeBuild(const mrv_CUtilStr& name, const JsonIn& in) : m_name(name), m_in(in) {}

  bool IsFailed() const { return m_failed; }
  const mrv_CUtilMsg& GetError() const { return m_error; }
  const mrv_CUtilPtr<mrv_CUtilSnkChunk>& GetRoot() const { return m_root; }

  // Null, true and false have no place in the form; numbers come as text.
  bool Default() { return Unexpected(); }

  bool RawNumber(const char* chars, rapidjson::SizeType len, bool) {
    const std::string_view text(chars, len);
    switch (Next()) {
      case Expect::Int:
        return TakeInt(text);
      case Expect::Float:
        return TakeFloat(text);
      default:
        return Unexpected();
    }
  }

  bool String(const char* chars, rapidjson::SizeType len, bool) {
    const Expect next = Next();
    if (next != Expect::Name && next != Expect::Str) return Unexpected();
    if (HasSurrogate(std::string_view(chars, len))) return Fail(c_codeNotUtf8, c_templNotUtf8Read);
    // A snake text ends at a zero character, where the writers end it.
    const mrv_CUtilStr text(chars);
    mrv_CUtilSnkField* field = m_levels.back().field;
    if (next == Expect::Name) {
      field->Name = text;
    } else {
      field->StrArray.InsertBack(text);
    }
    return true;
  }

  bool Key(const char* chars, rapidjson::SizeType len, bool) {
    const std::string_view text(chars, len);
    Expect key = Expect::Document;
    if (!FindKey(text, key)) return Fail(c_codeForm, c_templUnknownKey, StrOf(text));
    Level& level = m_levels.back();
    if (level.keys & KeyBit(key)) return Fail(c_codeForm, c_templDuplicateKey, StrOf(text));
    level.keys |= KeyBit(key);
    level.next = key;
    return true;
  }

  bool StartObject() {
    if (Next() != Expect::Field) return Unexpected(m_in.GetPos());
    const Level& chunk = m_levels.back();
    mrv_CUtilSnkField* field = new mrv_CUtilSnkField;
    chunk.chunk->FieldArray.InsertBack(field);
    m_levels.push_back({Expect::Name, nullptr, field, chunk.depth, 0, m_in.GetPos()});
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    const Level& field = m_levels.back();
    if (!(field.keys & KeyBit(Expect::Name))) {
      return Fail(c_codeForm, c_templExpecting, c_expectNameKey, field.start);
    }
    m_levels.pop_back();
    return true;
  }

  bool StartArray() {
    switch (Next()) {
      case Expect::Document:
        m_root = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
        PushChunk(m_root, 0);
        return true;
      case Expect::Ints:
        return PushValues(Expect::Int);
      case Expect::Floats:
        return PushValues(Expect::Float);
      case Expect::Strs:
        return PushValues(Expect::Str);
      case Expect::Chunks:
        return PushValues(Expect::Chunk);
      case Expect::Chunk:
        return StartChunk();
      default:
        return Unexpected(m_in.GetPos());
    }
  }

  bool EndArray(rapidjson::SizeType) {
    m_levels.pop_back();
    return true;
  }

 private:
  struct Level {
    Expect next;  // in a field, the value of its last key
    mrv_CUtilSnkChunk* chunk;
    mrv_CUtilSnkField* field;
    int depth;      // of the chunk it is in, the root's 0
    unsigned keys;  // a field's so far
    Pos start;      // a field's
  };

  Expect Next() const { return m_levels.empty() ? Expect::Document : m_levels.back().next; }

  void PushChunk(mrv_CUtilSnkChunk* chunk, int depth) {
    m_levels.push_back({Expect::Field, chunk, nullptr, depth, 0, {}});
  }

  bool PushValues(Expect element) {
    const Level& field = m_levels.back();
    m_levels.push_back({element, nullptr, field.field, field.depth, 0, {}});
    return true;
  }

  bool StartChunk() {
    const Level& chunks = m_levels.back();
    const int depth = chunks.depth + 1;
    if (depth > c_mrvSnkMaxChunkDepth) {
      return Fail(c_codeChunkTooDeep, c_templChunkTooDeepRead, LimitText(), m_in.GetPos());
    }
    mrv_CUtilSnkChunk* chunk = new mrv_CUtilSnkChunk;
    chunks.field->ChunkArray.InsertBack(chunk);
    PushChunk(chunk, depth);
    return true;
  }

  bool TakeInt(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A fraction or an exponent makes no integer, whatever the value.
    if (result.ptr != text.data() + text.size()) return Unexpected();
    if (result.ec != std::errc()) return Fail(c_codeIntRange, c_templIntRange, StrOf(text));
    m_levels.back().field->IntArray.InsertBack(value);
    return true;
  }

  // Straight to float: a value that went through a double could round twice.
  bool TakeFloat(std::string_view text) {
    float value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      if (IsAboveFloatRange(text)) return Fail(c_codeFloatRange, c_templFloatRange, StrOf(text));
      value = text.front() == '-' ? -0.0f : 0.0f;
    }
    m_levels.back().field->FloatArray.InsertBack(value);
    return true;
  }

  // The iterative parser tells of a bracket before it takes it: the
  // handlers of the starts name the next byte, the others the value's
  // token, which the parser has taken whole.
  bool Unexpected(Pos pos) {
    return Fail(c_codeForm, c_templExpecting, c_expectText[static_cast<int>(Next())], pos);
  }
  bool Unexpected() { return Unexpected(m_in.GetTokenPos()); }

  bool Fail(const char* code, const char* templ, const mrv_CUtilStr& info = mrv_CUtilStr()) {
    return Fail(code, templ, info, m_in.GetTokenPos());
  }
  bool Fail(const char* code, const char* templ, const mrv_CUtilStr& info, Pos pos) {
    m_failed = true;
    m_error = mrv_CUtilMsg(code, templ, {PosText(m_name, pos), info});
    return false;
  }

  const mrv_CUtilStr& m_name;
  const JsonIn& m_in;
  std::vector<Level> m_levels;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> m_root;
  bool m_failed = false;
  mrv_CUtilMsg m_error;
};

mrv_CUtilMsg SyntaxError(const mrv_CUtilStr& name, const JsonIn& in,
                         const rapidjson::ParseResult& result) {
  // The template ends the sentence.
  std::string_view text = rapidjson::GetParseError_En(result.Code());
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return mrv_CUtilMsg(c_codeSyntax, c_templSyntax,
                      {PosText(name, in.GetPosAt(result.Offset())), StrOf(text)});
}

// RapidJSON stops right after the document; blanks may follow.
bool IsRestBlank(JsonIn& in) {
  for (; !in.IsEnd(); in.Take()) {
    if (!mrv_CUtilCharUtil::IsNewLineTabBlank(in.Peek())) return false;
  }
  return true;
}

// --- writing -------------------------------------------------------------------

// RapidJSON's output stream over ours, buffered.
class JsonOut {
 public:
  using Ch = char;

  explicit JsonOut(mrv_CUtilStream* stream) : m_stream(stream), m_block(c_blockSize) {}

  void Put(Ch ch) {
    if (m_len == c_blockSize) Flush();
    m_block[m_len++] = static_cast<unsigned char>(ch);
  }
  void Append(std::string_view text) {
    for (const char ch : text) Put(ch);
  }
  void Flush() {
    if (m_len > 0) m_stream->Write(m_len, m_block.data());
    m_len = 0;
  }

 private:
  mrv_CUtilStream* m_stream;
  std::vector<unsigned char> m_block;
  int m_len = 0;
};

// RapidJSON's writer for the escapes of texts. The layout, which its
// pretty writer does not give, is written around them.
class TextWriter : public rapidjson::Writer<JsonOut> {
 public:
  explicit TextWriter(JsonOut& out) : Writer(out) {}

  void Text(const char* chars, size_t len) {
    WriteString(chars, static_cast<rapidjson::SizeType>(len));
  }
};

struct Discard {
  using Ch = char;
  void Put(Ch) {}
};

// The length of the valid UTF-8 at the front of the text (which ends in a
// zero byte), by the check the reader applies.
size_t ValidUtf8Len(const char* chars, size_t len) {
  rapidjson::StringStream in(chars);
  Discard out;
  while (in.Tell() < len) {
    const size_t start = in.Tell();
    if (!rapidjson::UTF8<>::Validate(in, out)) return start;
  }
  return len;
}

// Writes the tree a field to a line, the lines indented by nesting:
//   [
//     {"name": "a", "ints": [1, 2], "chunks": [
//       [
//         {"name": "b"}
//       ]
//     ]}
//   ]
class TreeWrite {
 public:
  TreeWrite(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name, mrv_CUtilStream* stream)
      : m_handler(handler), m_name(name), m_out(stream), m_text(m_out) {}

  bool WriteDocument(mrv_CUtilSnkChunk* root) {
    WriteChunk(root, 0);
    m_out.Put('\n');
    m_out.Flush();
    return !m_failed;
  }

 private:
  static int ChunkIndent(int depth) { return 2 * c_indent * depth; }
  static int FieldIndent(int depth) { return ChunkIndent(depth) + c_indent; }

  // A null chunk, and one nested too deeply, is written empty, so that the
  // chunks after it keep their indexes.
  void WriteChunk(mrv_CUtilSnkChunk* chunk, int depth) {
    if (chunk && depth > c_mrvSnkMaxChunkDepth) {
      Report(mrv_CUtilMsg(c_codeChunkTooDeep, c_templChunkTooDeepWrite,
                          {mrv_UtilSnkPosOr(chunk->Info, m_name), LimitText()}));
      chunk = nullptr;
    }
    m_out.Put('[');
    bool any = false;
    for (int i = 0; chunk && i < chunk->FieldArray.GetCnt(); ++i) {
      mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
      if (field == nullptr) continue;
      if (any) m_out.Put(',');
      NewLine(FieldIndent(depth));
      WriteField(field, depth);
      any = true;
    }
    if (any) NewLine(ChunkIndent(depth));
    m_out.Put(']');
  }

  void WriteField(mrv_CUtilSnkField* field, int depth) {
    m_out.Append("{\"");
    m_out.Append(c_keyName);
    m_out.Append("\": ");
    WriteText(field->Name, field);
    const auto always = [](const auto&) { return true; };
    WriteValues(c_keyInts, field->IntArray, always, [this](int value) { WriteNumber(value); });
    WriteValues(
        c_keyFloats, field->FloatArray,
        [this, field](float value) { return IsFinite(value, field); },
        [this](float value) { WriteNumber(value); });
    WriteValues(c_keyStrs, field->StrArray, always,
                [this, field](const mrv_CUtilStr& text) { WriteText(text, field); });
    if (field->ChunkArray.IsEmpty()) {
      m_out.Put('}');
      return;
    }
    WriteKey(c_keyChunks);
    m_out.Put('[');
    for (int i = 0; i < field->ChunkArray.GetCnt(); ++i) {
      if (i > 0) m_out.Put(',');
      NewLine(ChunkIndent(depth + 1));
      WriteChunk(field->ChunkArray.FetchAtRaw(i), depth + 1);
    }
    NewLine(FieldIndent(depth));
    m_out.Append("]}");
  }

  // The key and the values that accept lets through, on the line; nothing
  // when none is left.
  template <class T, class Accept, class Write>
  void WriteValues(const char* key, const mrv_CUtilArray<T>& values, Accept accept, Write write) {
    bool open = false;
    for (int i = 0; i < values.GetCnt(); ++i) {
      const T& value = values.GetAtRaw(i);
      if (!accept(value)) continue;
      if (open) {
        m_out.Append(", ");
      } else {
        WriteKey(key);
        m_out.Put('[');
        open = true;
      }
      write(value);
    }
    if (open) m_out.Put(']');
  }

  void WriteKey(const char* key) {
    m_out.Append(", \"");
    m_out.Append(key);
    m_out.Append("\": ");
  }

  template <class T>
  void WriteNumber(T value) {
    char buf[c_numRoom];
    m_out.Append(std::string_view(buf, FormatNumber(buf, value)));
  }

  // Up to the first zero byte, as the binary writer writes a text.
  void WriteText(const mrv_CUtilStr& text, mrv_CUtilSnkField* field) {
    const char* chars = text.GetChars();
    const size_t len = std::strlen(chars);
    const size_t valid = ValidUtf8Len(chars, len);
    m_text.Text(chars, valid);
    if (valid < len) {
      Report(mrv_CUtilMsg(c_codeNotUtf8, c_templNotUtf8Write,
                          {mrv_UtilSnkPosOr(field->Info, m_name), text}));
    }
  }

  bool IsFinite(float value, mrv_CUtilSnkField* field) {
    if (mrv_UtilSnkIsFinite(value)) return true;
    char buf[c_numRoom];
    Report(mrv_CUtilMsg(c_codeFloatNotFinite, c_templFloatNotFinite,
                        {mrv_UtilSnkPosOr(field->Info, m_name),
                         StrOf(std::string_view(buf, FormatNumber(buf, value)))}));
    return false;
  }

  void NewLine(int indent) {
    m_out.Put('\n');
    for (int i = 0; i < indent; ++i) m_out.Put(' ');
  }

  void Report(const mrv_CUtilMsg& msg) {
    m_failed = true;
    m_out.Flush();  // what was written reaches the stream before a throw
    mrv_UtilMsgReportOrThrow(m_handler, msg);
  }

  mrv_CUtilMsgHandler* m_handler;
  const mrv_CUtilStr& m_name;
  JsonOut m_out;
  TextWriter m_text;
  bool m_failed = false;
};

}  // namespace

bool SnkIsJsonPath(const mrv_CUtilStr& path) {
  constexpr int c_suffixLen = 5;
  return path.GetLen() >= c_suffixLen &&
         mrv_CUtilStrUtil::LowerCase(path.GetTail(path.GetLen() - c_suffixLen)) == ".json";
}

bool SnkIsJsonStream(mrv_CUtilStream* stream) {
  const int64_t start = stream->GetPos();
  bool json = false;
  {
    JsonIn in(stream);
    while (mrv_CUtilCharUtil::IsNewLineTabBlank(in.Peek())) in.Take();
    json = in.Peek() == '[';
  }
  stream->SetPos(start);
  return json;
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> SnkReadJson(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                            mrv_CUtilStream* stream) {
  JsonIn in(stream);
  TreeBuild build(name, in);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<c_parseFlags>(in, build);
  if (build.IsFailed()) {
    mrv_UtilMsgReportOrThrow(handler, build.GetError());
  } else if (result.IsError()) {
    mrv_UtilMsgReportOrThrow(handler, SyntaxError(name, in, result));
  } else if (!IsRestBlank(in)) {
    mrv_UtilMsgReportOrThrow(handler, mrv_CUtilMsg(c_codeForm, c_templExpecting,
                                                   {PosText(name, in.GetPos()), c_expectEnd}));
  } else {
    return build.GetRoot();
  }
  return mrv_CUtilPtr<mrv_CUtilSnkChunk>();
}

bool SnkWriteJson(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name, mrv_CUtilStream* stream,
                  mrv_CUtilSnkChunk* root) {
  TreeWrite writer(handler, name, stream);
  return writer.WriteDocument(root);
}
