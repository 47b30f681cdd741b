/*
 * Loads one constant snake text through the text reader and through the binary reader and checks
 * where the resulting nodes and position texts live. The binary route parses the text without
 * positions, writes the tree to a memory stream and reads that back. Both tests walk by index to
 * the first nested object, so a change to the constant means changing their indices and expected
 * values too.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_counter.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_build.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;

constexpr char c_text[] =
    "name \"crate\"\n"
    "object { pos 1 2 3.5 tag \"a\" \"b\" child { id 7 } { id 8 } }\n"
    "object { pos 4 tag \"c\" }\n";

mrv_CUtilPtr<mrv_CUtilMemStream> StreamOf(const std::string& bytes) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = new mrv_CUtilMemStream(nullptr, "", "doc");
  // Writing moves the position behind the last byte, so the stream is set back to 0 before a
  // reader gets it.
  stream->Write(static_cast<int>(bytes.size()),
                reinterpret_cast<const unsigned char*>(bytes.data()));
  stream->SetPos(0);
  return stream;
}

ChunkPtr ReadText(bool noInfo) {
  int format = 0;
  ChunkPtr root;
  mrv_CUtilSnkTextRead::ReadData(nullptr, "doc", StreamOf(c_text), noInfo, format, root);
  return root;
}

ChunkPtr ReadBinary(bool noInfo) {
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "doc");
  // The source tree is parsed without position texts, so whatever positions the result has come
  // from the binary read alone.
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "doc", out, false, ReadText(true));
  out->SetPos(0);
  return mrv_CUtilSnkBinaryRead::ReadData(nullptr, "doc", out, noInfo, false);
}

bool IsInArena(const mrv_CUtilStr& text) {
  return text.GetEntry() != nullptr && text.GetEntry()->IsInArena();
}

// The nodes of a loaded tree, their arrays and position texts share one
// arena: what a user keeps of it stays whole when the rest goes, changes
// like any other node, and the storage goes with the last of it.
TEST(SnkTreeBuild, PartsOfALoadedTreeLiveOnAlone) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // Counting starts before the inner block, so every handle declared in there is gone when the
    // live count is compared with 0.
    AllocCounter counter;
    {
      FieldPtr pos;
      ChunkPtr child;
      mrv_CUtilStr info;
      {
        const ChunkPtr root = binary ? ReadBinary(false) : ReadText(false);
        mrv_CUtilSnkChunk* object = root->FieldArray.FetchAt(1)->ChunkArray.FetchAt(0);
        pos = object->FieldArray.FetchAt(0);
        // Index 2 skips pos and tag; the second chunk of child is the one with id 8.
        child = object->FieldArray.FetchAt(2)->ChunkArray.FetchAt(1);
        info = pos->Info;
      }
      ASSERT_TRUE(IsInArena(info));
      EXPECT_EQ(std::string(info.GetChars()), binary ? "doc|@1.0" : "doc|2,10");
      ASSERT_EQ(pos->IntArray.GetCnt(), 2);
      EXPECT_EQ(pos->FloatArray.GetAt(0), 3.5f);
      EXPECT_EQ(child->FieldArray.FetchAt(0)->IntArray.GetAt(0), 8);

      // Arrays in the arena grow into storage of their own, and shrink.
      for (int i = 3; i <= 40; ++i) pos->IntArray.InsertBack(i);
      // The loaded values 1 and 2 stay in front of the 38 appended ones, so index 39 holds 40.
      EXPECT_EQ(pos->IntArray.GetAt(1), 2);
      EXPECT_EQ(pos->IntArray.GetAt(39), 40);
      pos->FloatArray.Clear();
      EXPECT_EQ(pos->FloatArray.GetCnt(), 0);
      child->FieldArray.Reset();
      EXPECT_TRUE(child->FieldArray.IsEmpty());

      // Copies and detached texts stand on the heap; a deep copy's texts too.
      const mrv_CUtilSnkField copy(*pos);
      EXPECT_EQ(copy.IntArray.GetCnt(), 40);
      const FieldPtr deep = mrv_CUtilSnkWork::CreateFieldCopy(pos);
      EXPECT_FALSE(IsInArena(deep->Info));
      EXPECT_EQ(deep->Info, info);
      mrv_CUtilStr detached = info;
      detached.Detach();
      EXPECT_FALSE(IsInArena(detached));
      EXPECT_EQ(detached, info);
    }
    EXPECT_EQ(counter.Live(), 0);
  }
}

TEST(SnkTreeBuild, WithoutPositionTextsNoNodeHasOne) {
  for (const bool binary : {false, true}) {
    const ChunkPtr root = binary ? ReadBinary(true) : ReadText(true);
    const mrv_CUtilSnkChunk* object = root->FieldArray.FetchAt(1)->ChunkArray.FetchAt(0);
    EXPECT_TRUE(object->Info.IsEmpty());
    EXPECT_TRUE(object->FieldArray.FetchAt(0)->Info.IsEmpty());
    // The other tree does carry position texts, so equality here also shows that the comparison
    // passes over them.
    EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(root, ReadText(false)));
  }
}

}  // namespace
