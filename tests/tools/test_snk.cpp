// The snk tool, run as a child process on real files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool with args, feeding input on its standard input.
RunResult RunSnk(const std::vector<std::string>& args, const std::string& input = std::string()) {
  return RunProgram(MRV_TEST_SNK_PROGRAM, args, input);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The error lines of a broken text file, as "-posformat [path]:[line]:[col]"
// shows them.
constexpr char c_brokenText[] = "a 1\nb {\n  c \"x\n  d 1E5\n";

class SnkTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/test_snk_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    m_dir = templ;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  // The files of the folder, to see that nothing was left behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_dir;
};

const std::string c_example = MRV_TEST_SNK_EXAMPLE;

TEST_F(SnkTool, ExampleRoundTripsThroughEveryFormat) {
  // The text as the tool prints it is the reference for the tree.
  const RunResult ref = RunSnk({"cat", c_example, "-format", "ascii"});
  ASSERT_EQ(ref.status, 0) << ref.err;
  EXPECT_TRUE(Contains(ref.out, "scene \"Harbour at dusk\"")) << ref.out;
  EXPECT_TRUE(Contains(ref.out, "author \"M. Kovac \\xe9dition \\\"night\\\"\"")) << ref.out;
  EXPECT_EQ(ref.err, "");

  for (const char* format : {"binary", "ascii", "utf8", "utf16be", "utf16le"}) {
    SCOPED_TRACE(format);
    const std::string out = Path(std::string("scene.") + format);
    const RunResult conv = RunSnk({"convert", c_example, out, "-format", format, "-quiet"});
    ASSERT_EQ(conv.status, 0) << conv.err;
    EXPECT_EQ(conv.out, "");
    const RunResult check = RunSnk({"check", out, "-quiet"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    // Back from that form into another one and printed: the same tree.
    const std::string back = Path(std::string("back.") + format);
    ASSERT_EQ(RunSnk({"convert", out, back, "-format", "utf16le", "-quiet"}).status, 0);
    EXPECT_EQ(RunSnk({"cat", back, "-format", "ascii"}).out, ref.out);
  }
  EXPECT_EQ(ReadFile(Path("scene.binary")).substr(0, 21),
            std::string("morvane_snake_binary\0", 21));
  EXPECT_EQ(ReadFile(Path("scene.utf16le")).substr(0, 2), "\xff\xfe");
  EXPECT_EQ(ReadFile(Path("scene.utf16be")).substr(0, 2), "\xfe\xff");
  EXPECT_EQ(ReadFile(Path("scene.utf8")).substr(0, 3), "\xef\xbb\xbf");
}

TEST_F(SnkTool, CheckReportsEveryErrorWithItsPositionInTheGivenForm) {
  WriteFile(Path("bad.snk"), c_brokenText);
  WriteFile(Path("good.snk"), "a 1\n");
  const RunResult r = RunSnk(
      {"check", Path("bad.snk"), Path("good.snk"), "-quiet", "-posformat", "[path]:[line]:[col]"});
  EXPECT_EQ(r.status, 1);
  const std::string bad = Path("bad.snk");
  EXPECT_EQ(r.err, bad + ":3:5: End of line within string literal.\n" + bad +
                       ":4:5: Syntax error in number literal \"1E5\".\n" + bad +
                       ":2:3: Chunk is not closed.\n");
  EXPECT_EQ(r.out, "");

  // Without a template the positions are those editors and terminals jump
  // to, and the library's own form is one template away; the tool's own
  // notes are on the console unless -quiet, the library's and the facts
  // about the run only in the log.
  const RunResult plain = RunSnk({"check", Path("good.snk"), Path("bad.snk")});
  EXPECT_EQ(plain.status, 1);
  EXPECT_TRUE(Contains(plain.err, bad + ":3:5: End of line within string literal.\n")) << plain.err;
  const RunResult library =
      RunSnk({"check", Path("bad.snk"), "-quiet", "-posformat", "[path]|[line],[col]"});
  EXPECT_TRUE(Contains(library.err, bad + "|3,5: End of line within string literal.\n"))
      << library.err;
  EXPECT_TRUE(Contains(plain.out, "snk: Checked 2 file(s), 1 with errors.\n")) << plain.out;
  EXPECT_FALSE(Contains(plain.out, "is not binary.")) << plain.out;
  EXPECT_FALSE(Contains(plain.out, "About:")) << plain.out;

  const RunResult clean = RunSnk({"check", Path("good.snk"), "-quiet"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out + clean.err, "");
}

// ASCII text as UTF-16LE code units.
std::string Utf16Le(const std::string& text) {
  std::string out;
  for (const char ch : text) out += std::string{ch, '\0'};
  return out;
}

TEST_F(SnkTool, CheckWarnsOfContentAfterTheEndOfADocument) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  const std::string binary = ReadFile(Path("scene.snkb"));
  const auto binarySize = static_cast<int64_t>(binary.size());
  // Far more than the readers take in one block: what they read ahead must
  // go back for the end to be found.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "f" + std::to_string(i) + " 1\n";
  const auto bigEnd = static_cast<int64_t>(big.size()) + 1;

  struct Case {
    const char* name;
    std::string data;
    int64_t end;      // offset right after the document; -1: no warning
    int64_t rest;     // bytes from there to the end of the file
    const char* pos;  // what follows the path in the warning
    int status;
  };
  const Case cases[] = {
      {"two.snkb", binary + binary, binarySize, binarySize, "", 0},
      {"same_line.snk", "a 1 $ x\n", 5, 3, ":1:7", 0},
      {"later_line.snk", "a 1\n$\r\n\n  b 2\n", 5, 9, ":4:3", 0},
      {"nul.snk", std::string("a 1\0b 2\n", 8), 4, 4, ":1:4", 0},
      {"normal.snk", "a 1\n$\n", -1, 0, "", 0},
      {"blanks.snk", "a 1$ \t\r\n \n", -1, 0, "", 0},
      // A "$" within a string or a comment ends nothing.
      {"dollar_inside.snk", "a \"$x\" // $ x\nb 2\n", -1, 0, "", 0},
      {"utf16le.snk", "\xff\xfe" + Utf16Le("a 1$\nx"), 10, 4, ":2:1", 0},
      {"utf16le_blank.snk", "\xff\xfe" + Utf16Le("a 1$\r\n"), -1, 0, "", 0},
      // A line feed of one byte is no blank in UTF-16.
      {"utf16le_stray.snk", "\xff\xfe" + Utf16Le("a 1$") + "\n", 10, 1, ":1:5", 0},
      // Errors before the end leave it where it is; the file still fails.
      {"errors.snk", "a {\n$ x", 5, 2, ":2:3", 1},
      {"big.snk", big + "$\nx", bigEnd, 2, ":20002:1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path(c.name), c.data);
    const RunResult r = RunSnk({"check", Path(c.name)});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
    std::string expected;
    if (c.end >= 0) {
      expected = Path(c.name) + c.pos + ": Content after the end of the document at byte " +
                 std::to_string(c.end) + " (" + std::to_string(c.rest) + " byte(s)) is ignored.\n";
    }
    expected +=
        std::string("snk: Checked 1 file(s), ") + (c.status ? "1" : "0") + " with errors.\n";
    EXPECT_EQ(r.out, expected);
  }

  // Standard input the same way; positions in the -posformat form.
  const RunResult in = RunSnk({"check", "-"}, "a 1 $ x\n");
  EXPECT_EQ(in.status, 0);
  EXPECT_TRUE(Contains(
      in.out,
      "<stdin>:1:7: Content after the end of the document at byte 5 (3 byte(s)) is ignored.\n"))
      << in.out;
  const RunResult form =
      RunSnk({"check", Path("later_line.snk"), "-posformat", "[path]([line],[col])"});
  EXPECT_TRUE(Contains(form.out, Path("later_line.snk") + "(4,3): Content after the end"))
      << form.out;

  // Only check warns: the other commands take the document as it loads.
  const RunResult conv = RunSnk({"convert", Path("two.snkb"), Path("out.snk"), "-format", "utf8"});
  EXPECT_EQ(conv.status, 0) << conv.err;
  EXPECT_FALSE(Contains(conv.out, "Content after")) << conv.out;
}

TEST_F(SnkTool, BadInputNeverReplacesTheOutput) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  const std::string binary = ReadFile(Path("scene.snkb"));
  WriteFile(Path("truncated.snkb"), binary.substr(0, binary.size() / 2));
  WriteFile(Path("broken.snk"), c_brokenText);
  WriteFile(Path("infinite.snk"), "a 1e999\n");
  fs::create_directory(Path("folder"));
  WriteFile(Path("locked.snk"), "a 1\n");
  chmod(Path("locked.snk").c_str(), 0);
  const bool rootReadsAll = ReadFile(Path("locked.snk")) == "a 1\n";

  struct Case {
    const char* input;
    std::string error;
  };
  const Case cases[] = {
      {"missing.snk",
       "snk: File \"" + Path("missing.snk") + "\": OS error 2: No such file or directory\n"},
      {"folder", "snk: File \"" + Path("folder") + "\": OS error 21: Is a directory\n"},
      {"truncated.snkb",
       "snk: Binary snake stream \"" + Path("truncated.snkb") + "\" is corrupt.\n"},
      {"broken.snk", Path("broken.snk") + ":3:5: End of line within string literal.\n"},
      {"infinite.snk",
       Path("infinite.snk") + ":1:3: Number literal \"1e999\" is no finite float value.\n"},
      {"locked.snk", "snk: File \"" + Path("locked.snk") + "\": OS error 13: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    if (std::string(c.input) == "locked.snk" && rootReadsAll) continue;
    WriteFile(Path("out.snkb"), "old content");
    const RunResult r = RunSnk({"convert", Path(c.input), Path("out.snkb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, c.error)) << r.err;
    EXPECT_TRUE(
        Contains(r.out, "snk: Did not write \"" + Path("out.snkb") + "\" because of errors."))
        << r.out;
    EXPECT_EQ(ReadFile(Path("out.snkb")), "old content");
    for (const std::string& file : Files()) EXPECT_EQ(file.find(".$$$"), std::string::npos);
    // check gives the same verdict as convert.
    const RunResult check = RunSnk({"check", Path(c.input), "-quiet"});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(Contains(check.err, c.error)) << check.err;
  }
  chmod(Path("locked.snk").c_str(), 0600);

  // An output folder that does not exist: a message naming the output, and
  // nothing created.
  const std::vector<std::string> before = Files();
  const RunResult r = RunSnk({"convert", c_example, Path("nowhere/out.snkb"), "-quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "snk: File \"" + Path("nowhere/out.snkb") +
                                  "\": OS error 2: No such file or directory\n"))
      << r.err;
  EXPECT_EQ(Files(), before);
}

TEST_F(SnkTool, CompareLeavesAnUnchangedOutputUntouched) {
  const std::string out = Path("scene.snkb");
  ASSERT_EQ(RunSnk({"convert", c_example, out, "-quiet"}).status, 0);
  const auto past = fs::last_write_time(out) - std::chrono::hours(24);
  fs::last_write_time(out, past);

  const RunResult same = RunSnk({"convert", c_example, out, "-compare"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(Contains(same.out, "snk: Left \"" + out + "\" untouched: its content is the same."))
      << same.out;
  EXPECT_EQ(fs::last_write_time(out), past);

  // A different content, or no -compare, replaces it.
  const RunResult text = RunSnk({"convert", c_example, out, "-compare", "-format", "utf8"});
  EXPECT_EQ(text.status, 0);
  EXPECT_TRUE(Contains(text.out, "snk: Wrote \"" + out + "\" in format \"utf8\".")) << text.out;
  EXPECT_NE(fs::last_write_time(out), past);
  EXPECT_EQ(ReadFile(out).substr(0, 3), "\xef\xbb\xbf");
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.snkb"});
}

TEST_F(SnkTool, UsageErrorsExitWithTwoAndTouchNothing) {
  WriteFile(Path("a.snk"), "a 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "snk: No command given. Try \"snk -help\".\n"},
      {{"frob", "x"}, "snk: Unknown command \"frob\". Try \"snk -help\".\n"},
      {{"check", Path("a.snk"), "-bogus"}, "snk: Unknown option \"-bogus\".\n"},
      {{"convert", Path("a.snk")},
       "snk: Command \"convert\" takes an input and an output file, not 1 argument(s).\n"},
      {{"cat"}, "snk: Command \"cat\" takes one file, not 0 argument(s).\n"},
      {{"convert", Path("a.snk"), Path("b.snk"), "-format", "UTF8"},
       "snk: Unknown snake format \"UTF8\". Valid formats are \"ascii\", \"utf8\", \"utf16be\", "
       "\"utf16le\" or \"binary\". \n"},
      {{"convert", Path("a.snk"), Path("b.snk"), "-format", "utf8", "-format", "ascii"},
       "snk: Command line option \"-format\" found twice.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("-quiet");
    const RunResult r = RunSnk(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.error);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"a.snk"});

  // A valued option at the end has no value: a usage error, not ignored.
  for (const char* option : {"-format", "-log", "-posformat"}) {
    const RunResult missing = RunSnk({"cat", c_example, option});
    EXPECT_EQ(missing.status, 2) << option;
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, std::string("snk: Option \"") + option + "\" needs a value after it.\n");
  }
  for (const char* option : {"-help", "--help", "-h"}) {
    const RunResult help = RunSnk({option});
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.out.rfind("Usage: snk COMMAND", 0), 0u) << help.out;
  }
  // The package's version first, then the build's identification.
  for (const char* option : {"-version", "--version"}) {
    const RunResult version = RunSnk({option});
    EXPECT_EQ(version.status, 0) << option;
    EXPECT_EQ(version.out.rfind("snk 1.0.0 (v5x0x6, morvane_v5x0x6_", 0), 0u) << version.out;
  }
}

TEST_F(SnkTool, JsonGoesBothWaysByItsSuffixOrFormat) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.json"), "-quiet"}).status, 0);
  const std::string json = ReadFile(Path("scene.json"));
  EXPECT_EQ(json.substr(0, 2), "[\n");
  EXPECT_EQ(json.substr(json.size() - 2), "]\n");
  const std::string text = RunSnk({"cat", c_example}).out;
  const RunResult back =
      RunSnk({"convert", Path("scene.json"), Path("back.snk"), "-format", "utf8", "-quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(RunSnk({"cat", Path("back.snk")}).out, text);
  // To standard output by -format, and from standard input by its look.
  EXPECT_EQ(RunSnk({"cat", c_example, "-format", "json"}).out, json);
  EXPECT_EQ(RunSnk({"cat", "-"}, json).out, text);
  EXPECT_TRUE(Contains(RunSnk({"stat", Path("scene.json")}).out, "\nFormat: json\n"));

  // JSON off the form: its position, status 1, no output, the same verdict
  // from check.
  WriteFile(Path("bad.json"), "[\n  {\"name\": 5}\n]\n");
  const std::string error =
      Path("bad.json") + ":2:12: Expecting a string as the value of \"name\".\n";
  const RunResult bad = RunSnk({"convert", Path("bad.json"), Path("out.snkb")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, error);
  EXPECT_FALSE(fs::exists(Path("out.snkb")));
  const RunResult check = RunSnk({"check", Path("bad.json"), "-quiet"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, error);
}

TEST_F(SnkTool, StandardInputAndOutputServePipes) {
  // "-" as the output of convert is standard output, as for cat; no file
  // of that name is made.
  const RunResult converted = RunSnk({"convert", c_example, "-", "-format", "utf8", "-quiet"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, RunSnk({"cat", c_example}).out);
  EXPECT_FALSE(fs::exists("-"));
  const RunResult cat = RunSnk({"cat", "-"}, "a 1 2 \"x\" { b 2.5 }\n");
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out,
            "\xef\xbb\xbf// Machine-made Morvane Snake Text 2x0 Stream. Format: utf8.\n"
            "a 1 2 \"x\"\n{\n    b 2.5\n}\n$\n");
  EXPECT_EQ(cat.err, "");
  // Lines end as on Linux unless asked otherwise.
  EXPECT_EQ(RunSnk({"cat", "-", "-crlf"}, "a 1 { b 2 }\n").out,
            "\xef\xbb\xbf// Machine-made Morvane Snake Text 2x0 Stream. Format: utf8.\r\n"
            "a 1\r\n{\r\n    b 2\r\n}\r\n$\r\n");

  // Binary goes through unchanged, and reads back from standard input.
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  const RunResult binary = RunSnk({"cat", c_example, "-format", "binary"});
  EXPECT_EQ(binary.out, ReadFile(Path("scene.snkb")));
  EXPECT_EQ(RunSnk({"check", "-", "-quiet"}, binary.out).status, 0);

  const RunResult bad = RunSnk({"check", "-", "-quiet"}, c_brokenText);
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(Contains(bad.err, "<stdin>:3:5: End of line within string literal.\n")) << bad.err;
  // A file that does not load prints nothing.
  const RunResult badCat = RunSnk({"cat", "-"}, c_brokenText);
  EXPECT_EQ(badCat.status, 1);
  EXPECT_EQ(badCat.out, "");
}

TEST_F(SnkTool, GetPrintsTheFieldOrTheChunkAtAPath) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  struct Case {
    const char* path;
    const char* out;
  };
  const Case cases[] = {
      {"scene", "scene \"Harbour at dusk\"\n"},
      {"camera.fov", "fov 60.0\n"},
      {"node.2.4.instances", "instances 6\n"},
      {"8.3.tags", "tags \"static\" \"reflective\" \"no_collision\"\n"},
      // A field holding a chunk is the field, braces and all; a path that
      // ends with a chunk selector is the chunk, which prints its fields.
      {"4.shadow",
       "shadow\n{\n    map_size 2048\n    cascades 4\n    split 0.05 0.15 0.4 1.0\n}\n"},
      {"4.shadow[0]", "map_size 2048\ncascades 4\nsplit 0.05 0.15 0.4 1.0\n"},
      {"node[0].transform", "transform 0.0 0.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0\n"},
  };
  for (const Case& c : cases) {
    for (const std::string& file : {c_example, Path("scene.snkb")}) {
      SCOPED_TRACE(std::string(c.path) + " in " + file);
      const RunResult r = RunSnk({"get", file, c.path});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
    }
  }
  // The empty path is the whole document, without header or "$".
  const RunResult all = RunSnk({"get", c_example, ""});
  EXPECT_EQ(all.out.rfind("scene \"Harbour at dusk\"\nversion 2 1 0\n", 0), 0u) << all.out;
  EXPECT_EQ(all.out.substr(all.out.size() - 2), "}\n");
  EXPECT_EQ(RunSnk({"get", c_example, "author"}).out,
            "author \"M. Kovac \xc3\xa9"
            "dition \\\"night\\\"\"\n");
  EXPECT_EQ(RunSnk({"get", c_example, "author", "-format", "ascii"}).out,
            "author \"M. Kovac \\xe9"
            "dition \\\"night\\\"\"\n");
  const RunResult utf16 = RunSnk({"get", c_example, "author", "-format", "utf16le"});
  EXPECT_EQ(utf16.status, 2);
  EXPECT_EQ(utf16.err,
            "snk: Command \"get\" prints \"ascii\" or \"utf8\" text, not \"utf16le\".\n");
}

TEST_F(SnkTool, BadPathsAreReportedWithTheirPositions) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  const std::string bin = Path("scene.snkb");
  WriteFile(Path("a.snk"), "a 1\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      // Not found: the position of the chunk searched, then the same the
      // other way round.
      {{"get", c_example, "camera.lens"},
       1,
       c_example + ":11:1: Chunk requested by \"snk\" has no field \"lens\".\nsnk: Sic: Chunk \"" +
           c_example + "|11,1\" has no field \"lens\".\n"},
      {{"get", c_example, "camera[1]"},
       1,
       c_example + ":10:1: Field requested by \"snk\" has no chunk at index \"1\".\nsnk: Sic: " +
           "Field \"" + c_example + "|10,1\" has no chunk at index \"1\".\n"},
      {{"get", bin, "3.12"},
       1,
       bin + "|@3: Sic: Chunk requested by \"snk\" has no field at index 12.\nsnk: Chunk \"" + bin +
           "|@3\" has no field at index 12.\n"},
      // A name that two fields have says nothing for sure.
      {{"get", c_example, "light.name"},
       1,
       c_example +
           ": Chunk requested by \"snk\" contains field \"light\" twice.\nsnk: Sic: Chunk \"" +
           c_example + "\" contains field \"light\" twice.\n"},
      // set makes what is missing, so only a twin stops it.
      {{"set", Path("a.snk"), "a.b.c", "1"}, 0, ""},
      {{"set", c_example, "light.name", "x"},
       1,
       c_example +
           ": Chunk requested by \"snk\" contains field \"light\" twice.\nsnk: Sic: Chunk \"" +
           c_example + "\" contains field \"light\" twice.\n"},
      // Malformed: the syntax error at its position in the path.
      {{"get", c_example, "camera..fov"},
       2,
       "snk: Syntax error in access path \"camera..fov\": Especting field name or field index at "
       "position 7.\n"},
      {{"get", c_example, "node[x]"},
       2,
       "snk: Syntax error in access path \"node[x]\": Especting chunk index at position 5.\n"},
      {{"get", c_example, "node[1"},
       2,
       "snk: Syntax error in access path \"node[1\": Especting ']' at position 6.\n"},
      {{"get", c_example, "node[0]x"},
       2,
       "snk: Syntax error in access path \"node[0]x\": Especting '.' at position 7.\n"},
      // set takes a field path only.
      {{"set", Path("a.snk"), "a[0]", "1"},
       2,
       "snk: Syntax error in access path \"a[0]\": Especting '.' at position 4.\n"},
      {{"set", Path("a.snk"), "", "1"},
       2,
       "snk: Syntax error in access path \"\": Especting field name or field index at position "
       "0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const std::string before = ReadFile(c.args[1]);
    std::vector<std::string> args = c.args;
    args.push_back("-quiet");
    const RunResult r = RunSnk(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(c.args[1]), before);
    }
  }
  const RunResult form =
      RunSnk({"get", c_example, "camera.lens", "-posformat", "[path]:[line]:[col]"});
  EXPECT_TRUE(Contains(form.err, c_example + ":11:1: Chunk requested by")) << form.err;
}

TEST_F(SnkTool, SetReplacesTheValuesAndKeepsTheFormat) {
  const std::string text = Path("t.snk");
  WriteFile(text, "a 1 \"old\"\nb { c 2.5 }\n");
  const RunResult set = RunSnk({"set", text, "a", "5", "-7", "0x10", "-.5", "1e3"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "snk: Wrote \"" + text + "\" in format \"ascii\".\n");
  EXPECT_EQ(RunSnk({"get", text, "a"}).out, "a 5 -7 16 -0.5 1000.0\n");
  ASSERT_EQ(RunSnk({"set", text, "b.c", "\"x y\"", "word", "\"\\u00e9\" & \"!\"", "-quiet"}).status,
            0);
  EXPECT_EQ(RunSnk({"get", text, "b"}).out, "b\n{\n    c \"x y\" \"word\" \"\xc3\xa9!\"\n}\n");
  // What is missing is made; the file stays text without a byte order mark.
  ASSERT_EQ(RunSnk({"set", text, "new.deep", "3", "-quiet"}).status, 0);
  EXPECT_EQ(RunSnk({"get", text, "new"}).out, "new\n{\n    deep 3\n}\n");
  EXPECT_EQ(ReadFile(text).rfind("// Machine-made", 0), 0u);
  // No value leaves the field empty.
  ASSERT_EQ(RunSnk({"set", text, "a", "-quiet"}).status, 0);
  EXPECT_EQ(RunSnk({"get", text, "a"}).out, "a\n");

  // Binary stays binary, other text formats stay theirs; -format changes it.
  const std::string bin = Path("t.snkb");
  ASSERT_EQ(RunSnk({"convert", text, bin, "-quiet"}).status, 0);
  const std::string utf16 = Path("t16.snk");
  ASSERT_EQ(RunSnk({"convert", text, utf16, "-format", "utf16le", "-quiet"}).status, 0);
  for (const std::string& file : {bin, utf16}) {
    SCOPED_TRACE(file);
    const std::string head = ReadFile(file).substr(0, 4);
    const RunResult r = RunSnk({"set", file, "b.c", "9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(file).substr(0, 4), head);
    EXPECT_EQ(RunSnk({"get", file, "b[0]"}).out, "c 9\n");
  }
  const RunResult toText = RunSnk({"set", bin, "b.c", "10", "-format", "utf8"});
  EXPECT_EQ(toText.out, "snk: Wrote \"" + bin + "\" in format \"utf8\".\n");
  EXPECT_EQ(ReadFile(bin).substr(0, 5), "\xef\xbb\xbf//");
  EXPECT_EQ(RunSnk({"get", bin, "b.c"}).out, "c 10\n");

  // Standard input goes to standard output, in its own format.
  const RunResult pipe = RunSnk({"set", "-", "x", "\"y\""}, "a 1\n");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_TRUE(Contains(pipe.out, "\na 1\nx \"y\"\n$\n")) << pipe.out;
}

TEST_F(SnkTool, SetRefusesValuesThatAreNotOneSnakeValue) {
  WriteFile(Path("a.snk"), "a 1\n");
  struct Case {
    const char* value;
    const char* err;
  };
  const Case cases[] = {
      {"1 2", "value 1:1:3: Not one snake value: an integer, a float, a string or a bare word.\n"},
      {"{", "value 1:1:1: Not one snake value: an integer, a float, a string or a bare word.\n"},
      {"", "value 1:1:1: Not one snake value: an integer, a float, a string or a bare word.\n"},
      {"\"a\" &",
       "value 1:1:6: Not one snake value: an integer, a float, a string or a bare word.\n"},
      {"x$y", "value 1:1:2: Not one snake value: an integer, a float, a string or a bare word.\n"},
      {"1x", "value 1:1:1: Syntax error in number literal \"1x\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const RunResult r = RunSnk({"set", Path("a.snk"), "a", c.value});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(Path("a.snk")), "a 1\n");
  }
  // Each value is told apart by its number.
  const RunResult second = RunSnk({"set", Path("a.snk"), "a", "2", "{"});
  EXPECT_EQ(second.err,
            "value 2:1:1: Not one snake value: an integer, a float, a string or a bare word.\n");
}

TEST_F(SnkTool, StatCountsTheTreeAndMeasuresBothForms) {
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.snkb"), "-quiet"}).status, 0);
  ASSERT_EQ(RunSnk({"convert", c_example, Path("scene.txt"), "-format", "ascii", "-quiet"}).status,
            0);
  const RunResult r = RunSnk({"stat", c_example});
  EXPECT_EQ(r.status, 0) << r.err;
  // Sizes in bytes and, from 1 KiB on, in the largest unit that fits.
  const auto sizeLine = [](const std::string& key, uintmax_t size) {
    char kib[32];
    std::snprintf(kib, sizeof kib, "%.1f", static_cast<double>(size) / 1024);
    return key + ": " + std::to_string(size) + " bytes (" + kib + " KiB)\n";
  };
  std::ostringstream expected;
  expected << "File: " << c_example << "\nFormat: ascii\nChunks: 11\nFields: 58\nIntegers: 10\n"
           << "Floats: 67\nStrings: 26\nDepth: 4\n"
           << sizeLine("Binary size", fs::file_size(Path("scene.snkb")))
           << sizeLine("Text size (ascii)", fs::file_size(Path("scene.txt")));
  EXPECT_EQ(r.out, expected.str());

  const RunResult bin = RunSnk({"stat", Path("scene.snkb")});
  EXPECT_TRUE(Contains(bin.out, "Format: binary\nChunks: 11\n")) << bin.out;
  EXPECT_TRUE(Contains(bin.out, "Text size (utf8): ")) << bin.out;
}

// Runs the tool with its standard streams on a terminal (a pseudo-terminal
// that Python opens) and gives what the terminal showed.
RunResult RunSnkOnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> command = {
      "-c",
      "import os, pty, sys\n"
      "pid, fd = pty.fork()\n"
      "if pid == 0:\n"
      "    os.execv(sys.argv[1], sys.argv[1:])\n"
      "shown = b''\n"
      "while True:\n"
      "    try:\n"
      "        data = os.read(fd, 65536)\n"
      "    except OSError:\n"
      "        break\n"
      "    if not data:\n"
      "        break\n"
      "    shown += data\n"
      "sys.stdout.buffer.write(shown)\n"
      "sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))\n",
      MRV_TEST_SNK_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/python3", command);
}

TEST_F(SnkTool, LargeInputShowsProgressOnATerminalOnly) {
  // 65 MiB, nearly all of it a comment, which reads quickly.
  const std::string big = "a 1\n/*" + std::string(65u << 20, 'x') + "*/\n";
  WriteFile(Path("big.snk"), big);
  const RunResult shown = RunSnkOnTerminal({"check", Path("big.snk")});
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "\rsnk: reading " + Path("big.snk") + ": 32 of 65 MiB (50%)"))
      << shown.out.substr(0, 400);
  // The line is gone before the result is shown.
  EXPECT_TRUE(Contains(shown.out, "\r\033[Ksnk: Checked 1 file(s), 0 with errors.")) << shown.out;

  EXPECT_FALSE(Contains(RunSnkOnTerminal({"check", Path("big.snk"), "-quiet"}).out, "reading"));
  EXPECT_FALSE(Contains(RunSnkOnTerminal({"check", c_example}).out, "reading"));
  const RunResult piped = RunSnk({"convert", Path("big.snk"), Path("big.snkb")});
  EXPECT_EQ(piped.status, 0);
  EXPECT_FALSE(Contains(piped.out + piped.err, "reading"));
}

TEST_F(SnkTool, LogFileGetsEveryLineEvenWhenQuiet) {
  WriteFile(Path("bad.snk"), c_brokenText);
  const RunResult r = RunSnk({"check", Path("bad.snk"), "-quiet", "-log", Path("run.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string log = ReadFile(Path("run.log"));
  EXPECT_EQ(log.substr(0, 3), "\xef\xbb\xbf");
  EXPECT_TRUE(Contains(log, " N About: snk, the snake file tool\r\n")) << log;
  EXPECT_TRUE(
      Contains(log, " E " + Path("bad.snk") + ":3:5: End of line within string literal.\r\n"))
      << log;
  EXPECT_TRUE(Contains(log, " N snk: Checked 1 file(s), 1 with errors.\r\n")) << log;
  EXPECT_TRUE(Contains(log, "is not binary.")) << log;
  EXPECT_TRUE(Contains(log, "Closing log file")) << log;

  // A second run appends.
  ASSERT_EQ(RunSnk({"check", c_example, "-quiet", "-log", Path("run.log")}).status, 0);
  const std::string both = ReadFile(Path("run.log"));
  EXPECT_EQ(both.substr(0, log.size()), log);
  EXPECT_TRUE(Contains(both.substr(log.size()), " N snk: Checked 1 file(s), 0 with errors.\r\n"));

  // A log that cannot be created is an error in the same form.
  const RunResult noLog = RunSnk({"check", c_example, "-quiet", "-log", Path("none/run.log")});
  EXPECT_NE(noLog.status, 0);
  EXPECT_TRUE(Contains(noLog.err, "OS error 2: No such file or directory")) << noLog.err;
}

}  // namespace
