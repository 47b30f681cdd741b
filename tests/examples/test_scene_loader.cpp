// The scene loader, run as a program on the bundled level and on levels
// with the mistakes users make: each is reported once, at the position of
// what is wrong, and the program ends with status 1 (never by a crash).

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string c_level = GetFile(MRV_TEST_LEVEL);

RunResult Load(const std::string& path) { return RunProgram(MRV_TEST_SCENE_LOADER, {path}); }

TEST(SceneLoader, LoadsTheBundledLevel) {
  const RunResult r = Load(MRV_TEST_LEVEL);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Level \"Harbour at dusk\": camera at (0, 1.7, -12.5), 2 light(s), 2 object(s)\n"
            "  pier: mesh/pier.mesh at (12, 0, -3), static\n"
            "  crate: mesh/crate.mesh at (13.5, 0.8, -3)\n");
}

// One mistake each, made by replacing a piece of the level; the errors as
// the program shows them, with "@" for the level's path. The program puts
// the leading position into the form editors jump to; positions within a
// message stay in the standard form. Of two fields of one name, the one
// the extractor keeps is decided by its sort, not by the file's order.
TEST(SceneLoader, EveryMistakeIsReportedOnceAtItsPlace) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    std::string errors;
  } cases[] = {
      {"missing required field", "name \"crate\"  mesh \"mesh/crate.mesh\"", "name \"crate\"",
       "@:10:5: Required field \"mesh\" not found in this chunk.\n"},
      {"wrong number of values", "position 12.0 0.0 -3.0", "position 12.0 0.0",
       "@:9:45: Field \"position\" has not three float values.\n"},
      {"duplicate field", "fov 60.0", "fov 60.0 fov 50.0",
       "@:4:54: Field \"fov\" is also defined at \"@|4,63\".\n"
       "@:4:63: Sic: Field \"fov\" is also defined at \"@|4,54\".\n"},
      {"unknown field", "colour 1.0 0.9 0.7", "color 1.0 0.9 0.7",
       "@:7:56: Unknown field name \"color\".\n"},
      {"bad enumeration value", "kind \"point\"", "kind \"spot\"",
       "@:7:20: Unknown enumeration value \"spot\". Allowed values are: 'directional' 'point'.\n"},
      {"wrong kind of value", "static 1", "static \"yes\"",
       "@:9:69: Field \"static\" has not exacly one integer.\n"},
  };
  TempDir tmp("scene_loader");
  const std::string path = tmp.Path("level.snk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string level = c_level;
    const size_t at = level.find(c.from);
    ASSERT_NE(at, std::string::npos);
    level.replace(at, std::string(c.from).size(), c.to);
    PutFile(path, level);
    const RunResult r = Load(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string expected = c.errors;
    for (size_t p = 0; (p = expected.find('@', p)) != std::string::npos; p += path.size()) {
      expected.replace(p, 1, path);
    }
    EXPECT_EQ(r.err, expected);
  }
}

TEST(SceneLoader, UnreadableInputEndsWithAMessage) {
  TempDir tmp("scene_loader");
  const RunResult missing = Load(tmp.Path("none.snk"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;

  PutFile(tmp.Path("broken.snk"), "scene \"x\ncamera { }\n");
  const RunResult broken = Load(tmp.Path("broken.snk"));
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find(tmp.Path("broken.snk") + ":1:7: "), std::string::npos) << broken.err;
}

}  // namespace
