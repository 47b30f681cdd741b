// Takes arbitrary bytes as an access path over a small fixed tree: the
// first byte picks the operation (access a field or a chunk, by value or
// by reference, delete a field or a chunk) and the flags report, create
// and no root; the rest is the path. Each input runs once with a handler
// and once without: the first error must come as mrv_CUtilSnkError, with
// the first reported code, and only when something was reported. What
// holds for every path is checked on the way: the messages and their pairs,
// that a created node is found again by its path, and that a deletion
// removes exactly what the path finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk/accesstree.h"
#include "util/snake/util_snk_work.h"

namespace {

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using Tree = mrv_CUtilSnkAccessTree;

constexpr char c_requester[] = "req";
constexpr char c_prefix[] = "util/snake/util_snk/accesstree.";
// Creating at an index grows the array up to it: larger indexes would only
// measure the allocator.
constexpr int c_maxCreateIdx = 64;

enum Op { c_fieldVal, c_fieldRef, c_chunkVal, c_chunkRef, c_deleteField, c_deleteChunk, c_opCnt };

void Check(bool ok) {
  if (!ok) std::abort();
}

class Collect : public mrv_CUtilMsgEval {
 public:
  void MsgEvalDone() override {}
  void MsgEvalFlush() override {}
  void MsgEvalUpdate() override {}
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override {
    Check(mode == c_mrvMsgModeError);
    reports.push_back(msg);
  }
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override { return false; }
  bool MsgEvalWantAbort() override { return false; }

  std::vector<mrv_CUtilMsg> reports;
};

struct Capture {
  Capture() : handler(new mrv_CUtilMsgHandler) { handler->RegisterBack(&eval); }
  ~Capture() { eval.MsgEvalUnregister(); }
  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler;
  Collect eval;
};

mrv_CUtilSnkField* AddField(mrv_CUtilSnkChunk* chunk, const char* name) {
  FieldPtr field = new mrv_CUtilSnkField;
  field->Name = name;
  chunk->FieldArray.InsertBack(field);
  return field;
}

mrv_CUtilSnkChunk* AddChunk(mrv_CUtilSnkField* field) {
  ChunkPtr chunk = new mrv_CUtilSnkChunk;
  field->ChunkArray.InsertBack(chunk);
  return chunk;
}

// t: a { b 1  c "x"  b 2 } { d 4.5 } null { }, e 7, "\u00e9t\u00e9" { },
// "" (empty name), a 3, null.
ChunkPtr MakeTree() {
  ChunkPtr root = new mrv_CUtilSnkChunk;
  mrv_CUtilSnkField* a = AddField(root, "a");
  mrv_CUtilSnkChunk* first = AddChunk(a);
  AddField(first, "b")->IntArray.InsertBack(1);
  AddField(first, "c")->StrArray.InsertBack("x");
  AddField(first, "b")->IntArray.InsertBack(2);
  AddField(AddChunk(a), "d")->FloatArray.InsertBack(4.5f);
  a->ChunkArray.SetAtGrow(3, new mrv_CUtilSnkChunk);
  AddField(root, "e")->IntArray.InsertBack(7);
  AddChunk(AddField(root, "\xc3\xa9t\xc3\xa9"));
  AddField(root, "");
  AddField(root, "a")->IntArray.InsertBack(3);
  root->FieldArray.InsertBack(nullptr);
  mrv_CUtilSnkWork::AssignInfo(root, "t");
  return root;
}

int CountChunk(const mrv_CUtilSnkChunk* chunk);

int CountField(const mrv_CUtilSnkField* field) {
  if (!field) return 0;
  int cnt = 1;
  for (int i = 0; i < field->ChunkArray.GetCnt(); ++i) {
    cnt += CountChunk(field->ChunkArray.FetchAtRaw(i));
  }
  return cnt;
}

int CountChunk(const mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return 0;
  int cnt = 1;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    cnt += CountField(chunk->FieldArray.FetchAtRaw(i));
  }
  return cnt;
}

struct Outcome {
  mrv_CUtilPtrBase* node = nullptr;  // held by the tree, if at all
  mrv_CUtilStr nodeInfo;
  mrv_CUtilStr info;
};

bool IsFieldOp(int op) { return op == c_fieldVal || op == c_fieldRef || op == c_deleteField; }

// An access by op's kind of node; a deletion is looked at as the access
// that finds what it removes.
Outcome Access(int op, mrv_CUtilMsgHandler* handler, ChunkPtr& root, const mrv_CUtilStr& path,
               bool report, bool create) {
  Outcome out;
  if (IsFieldOp(op)) {
    FieldPtr field;
    if (op == c_fieldRef) {
      Tree::AccessFieldRef(out.info, field, handler, c_requester, root, path, report, create);
    } else {
      Tree::AccessFieldVal(out.info, field, handler, c_requester, root, path, report, create);
    }
    out.node = field;
    out.nodeInfo = mrv_CUtilSnkField::GetInfoOf(field);
  } else {
    ChunkPtr chunk;
    if (op == c_chunkRef) {
      Tree::AccessChunkRef(out.info, chunk, handler, c_requester, root, path, report, create);
    } else {
      Tree::AccessChunkVal(out.info, chunk, handler, c_requester, root, path, report, create);
    }
    out.node = chunk;
    out.nodeInfo = mrv_CUtilSnkChunk::GetInfoOf(chunk);
  }
  return out;
}

Outcome Run(int op, mrv_CUtilMsgHandler* handler, ChunkPtr& root, const mrv_CUtilStr& path,
            bool report, bool create) {
  if (op == c_deleteField) {
    Tree::DeleteField(handler, c_requester, root, path);
    return Outcome();
  }
  if (op == c_deleteChunk) {
    Tree::DeleteChunk(handler, c_requester, root, path);
    return Outcome();
  }
  return Access(op, handler, root, path, report, create);
}

// The infos byte for byte, as encoded: '#' makes the next byte plain, '$'
// ends an info. (The decoding readers drop what is not UTF-8.)
std::vector<std::string> InfosOf(const mrv_CUtilMsg& msg) {
  std::vector<std::string> infos;
  std::string cur;
  for (const char* at = msg.Infos.GetChars(); *at != 0; ++at) {
    if (*at == '#' && at[1] != 0) {
      cur += *++at;
    } else if (*at == '$') {
      infos.push_back(cur);
      cur.clear();
    } else {
      cur += *at;
    }
  }
  Check(cur.empty());
  return infos;
}

std::string KeyOf(const mrv_CUtilMsg& msg) {
  const std::string code = msg.Code.GetChars();
  Check(code.compare(0, std::strlen(c_prefix), c_prefix) == 0);
  return code.substr(std::strlen(c_prefix));
}

bool IsSyntaxKey(const std::string& key) { return key.compare(0, 7, "syntax_") == 0; }
bool IsNotFoundKey(const std::string& key) {
  return key == "access_fieldidx" || key == "access_fieldnotfound" || key == "access_chunkidx";
}

// Every message is one of the library's, with its infos in place; a pair's
// second message follows its first with the first two infos swapped.
// Returns whether there was a syntax error.
bool CheckReports(const std::vector<mrv_CUtilMsg>& reports, const mrv_CUtilStr& path) {
  bool syntax = false;
  for (size_t i = 0; i < reports.size(); ++i) {
    const std::string key = KeyOf(reports[i]);
    const std::vector<std::string> infos = InfosOf(reports[i]);
    if (IsSyntaxKey(key)) {
      syntax = true;
      Check(infos.size() == 3 && infos[0] == c_requester && infos[1] == path.GetChars());
      Check(!infos[2].empty() && infos[2].size() <= 5 && std::atoi(infos[2].c_str()) >= 0 &&
            std::atoi(infos[2].c_str()) <= path.GetLen());
    } else if (key == "access_rootchunk" || key == "access_rootchunk_create") {
      Check(infos.size() == 1 && infos[0] == c_requester);
    } else {
      Check(IsNotFoundKey(key) || key == "access_fieldtwice");
      Check(i + 1 < reports.size() && KeyOf(reports[i + 1]) == "sic_" + key);
      const std::vector<std::string> sic = InfosOf(reports[i + 1]);
      Check(infos.size() == 3 && sic.size() == 3 && infos[1] == c_requester &&
            sic[0] == c_requester && sic[1] == infos[0] && sic[2] == infos[2]);
      ++i;
    }
  }
  return syntax;
}

// Creation at an index only where the index is small.
bool HasLargeNumber(const std::string& path) {
  int value = 0;
  for (const char ch : path) {
    if (ch >= '0' && ch <= '9') {
      value = value * 10 + (ch - '0');
      if (value > c_maxCreateIdx) return true;
    } else {
      value = 0;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int op = data[0] % c_opCnt;
  const int flags = data[0] / c_opCnt;
  const bool report = (flags & 1) != 0;
  const bool noRoot = (flags & 4) != 0;
  // A string holds no NUL: the path ends at the first.
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  bytes.resize(std::strlen(bytes.c_str()));
  const bool create = (flags & 2) != 0 && !HasLargeNumber(bytes);
  const mrv_CUtilStr path(bytes.c_str());

  // With a handler.
  ChunkPtr root = noRoot ? ChunkPtr() : MakeTree();
  const int before = CountChunk(root);
  Outcome pre;
  if (op == c_deleteField || op == c_deleteChunk) {
    Capture quiet;
    pre = Access(op, quiet.handler, root, path, false, false);
  }
  Capture capture;
  const Outcome out = Run(op, capture.handler, root, path, report, create);
  const bool syntax = CheckReports(capture.eval.reports, path);
  const int after = CountChunk(root);

  if (op == c_deleteField || op == c_deleteChunk) {
    // Exactly what the path finds goes, and nothing else.
    Check(pre.node ? after < before : after == before);
    Capture quiet;
    const Outcome post = Access(op, quiet.handler, root, path, false, false);
    Check(!pre.node || post.node != pre.node);
  } else {
    Check(out.info == (out.node ? out.nodeInfo : mrv_CUtilStr(c_requester)));
    Check(create ? after >= before : after == before);
    const bool walks = root && (!path.IsEmpty() || !IsFieldOp(op));
    if (create && !syntax && walks) Check(out.node != nullptr);
    if (out.node) {
      // Found again, whatever was created.
      Capture again;
      const Outcome second = Access(op, again.handler, root, path, true, false);
      Check(second.node == out.node);
      Check(CountChunk(root) == after);
      for (const mrv_CUtilMsg& msg : again.eval.reports) Check(!IsNotFoundKey(KeyOf(msg)));
    }
  }

  // Without a handler: the first error, thrown.
  ChunkPtr other = noRoot ? ChunkPtr() : MakeTree();
  bool thrown = false;
  try {
    Run(op, nullptr, other, path, report, create);
  } catch (const mrv_CUtilSnkError& error) {
    thrown = true;
    Check(!capture.eval.reports.empty() && error.Code == capture.eval.reports[0].Code &&
          error.Infos == capture.eval.reports[0].Infos);
  } catch (...) {
    std::abort();
  }
  Check(thrown == !capture.eval.reports.empty());
  return 0;
}
