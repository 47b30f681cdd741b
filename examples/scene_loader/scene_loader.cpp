// Loads a level file into the engine's own structs, the way an engine
// module reads snake data: each chunk through an extractor, which takes
// the known fields out typed and reports, at the file position of the
// field, what is missing, misshaped, doubled, unknown or not allowed.
//
//   scene_loader LEVEL.snk     prints what it loaded; status 1 after errors

#include <cstdio>
#include <string>
#include <vector>

#include "util/base/util_msghandler.h"
#include "util/base/util_msgutil.h"
#include "util/os/util_stdio.h"
#include "util/snake/util_snk_extract.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_cachedfile.h"

namespace {

enum class LightKind { Directional, Point };

struct Light {
  std::string name;
  LightKind kind = LightKind::Point;
  mrv_CUtilVec3<float> place{};  // the direction of a directional light
  mrv_CUtilVec3<float> colour{1, 1, 1};
  float range = 10;
};

struct Object {
  std::string name;
  std::string mesh;
  mrv_CUtilVec3<float> position{};
  bool isStatic = false;
  std::vector<std::string> tags;
};

struct Level {
  std::string title;
  mrv_CUtilVec3<float> cameraPosition{};
  mrv_CUtilVec3<float> cameraTarget{};
  float fov = 60;
  std::vector<Light> lights;
  std::vector<Object> objects;
};

using Util = mrv_CUtilSnkExtractUtil;

constexpr int c_modeRead = c_mrvSysFileRead | c_mrvSysFileExisting;

// Every chunk the same way: attach, take what is known, the rest is unknown.
template <class Read>
void ExtractChunk(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk, Read read) {
  mrv_CUtilSnkExtract ex;
  ex.Assign(handler, chunk);
  read(ex);
  ex.CheckForUnknown();
}

LightKind KindOf(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& text) {
  mrv_CUtilSnkExtractEnum kind;
  kind.Assign(handler, info, text);
  if (kind.Check("directional")) return LightKind::Directional;
  if (kind.Check("point")) return LightKind::Point;
  kind.ErrorUnknown();
  return LightKind::Point;
}

Light ReadLight(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk) {
  Light light;
  ExtractChunk(handler, chunk, [&](mrv_CUtilSnkExtract& ex) {
    light.name = ex.ExtractStr("name", true, "").GetChars();
    mrv_CUtilStr info;
    mrv_CUtilStr kind;
    ex.ExtractStr(info, kind, "kind", true, "point");
    light.kind = KindOf(handler, info, kind);
    const char* place = light.kind == LightKind::Directional ? "direction" : "position";
    light.place = Util::ExtractVec3f(ex, place, true, {});
    light.colour = Util::ExtractVec3f(ex, "colour", false, light.colour);
    light.range = ex.ExtractFloat("range", false, light.range);
  });
  return light;
}

Object ReadObject(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk) {
  Object object;
  ExtractChunk(handler, chunk, [&](mrv_CUtilSnkExtract& ex) {
    object.name = ex.ExtractStr("name", true, "").GetChars();
    object.mesh = ex.ExtractStr("mesh", true, "").GetChars();
    object.position = Util::ExtractVec3f(ex, "position", true, {});
    object.isStatic = ex.ExtractBool("static", false, false);
    mrv_CUtilArray<mrv_CUtilStr> tags;
    ex.ExtractStrArray(tags, "tags", false);
    for (int i = 0; i < tags.GetCnt(); ++i) object.tags.push_back(tags.GetAt(i).GetChars());
  });
  return object;
}

Level ReadLevel(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* root) {
  Level level;
  ExtractChunk(handler, root, [&](mrv_CUtilSnkExtract& ex) {
    level.title = ex.ExtractStr("scene", true, "").GetChars();
    ExtractChunk(handler, ex.ExtractChunk("camera", true), [&](mrv_CUtilSnkExtract& cam) {
      level.cameraPosition = Util::ExtractVec3f(cam, "position", true, {});
      level.cameraTarget = Util::ExtractVec3f(cam, "target", true, {});
      level.fov = cam.ExtractFloat("fov", false, level.fov);
    });
    mrv_CUtilPtrArray<mrv_CUtilSnkChunk> chunks;
    ex.ExtractChunkArray(chunks, "lights", false);
    for (int i = 0; i < chunks.GetCnt(); ++i)
      level.lights.push_back(ReadLight(handler, chunks.FetchAt(i)));
    ex.ExtractChunkArray(chunks, "objects", false);
    for (int i = 0; i < chunks.GetCnt(); ++i)
      level.objects.push_back(ReadObject(handler, chunks.FetchAt(i)));
  });
  return level;
}

// Reader errors and extraction errors alike go to the evaluator; at the
// end one look decides whether the level is fit to use.
Level LoadLevel(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& path) {
  const mrv_CUtilPtr<mrv_CUtilCachedFile> file(
      new mrv_CUtilCachedFile(handler, "", path, path, c_modeRead, -1));
  mrv_CUtilMsgHandler::CheckAbortWith(handler);
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root =
      mrv_CUtilSnkWork::ReadStreamSimple(handler, "", file, false);
  Level level = ReadLevel(handler, root);
  mrv_CUtilMsgHandler::CheckAbortWith(handler);
  return level;
}

void Print(const Level& level) {
  std::printf("Level \"%s\": camera at (%g, %g, %g), %zu light(s), %zu object(s)\n",
              level.title.c_str(), level.cameraPosition.x, level.cameraPosition.y,
              level.cameraPosition.z, level.lights.size(), level.objects.size());
  for (const Object& object : level.objects) {
    std::printf("  %s: %s at (%g, %g, %g)%s\n", object.name.c_str(), object.mesh.c_str(),
                object.position.x, object.position.y, object.position.z,
                object.isStatic ? ", static" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scene_loader LEVEL.snk\n");
    return 2;
  }
  const mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  const mrv_CUtilPtr<mrv_CUtilStdIo> stdIo(new mrv_CUtilStdIo);
  stdIo->MsgEvalRegisterBackTo(handler);
  mrv_CUtilStdIoParam param;
  param.StdErr = true;
  param.StdErrFlush = true;
  // Every error of the file is listed; the load stops where it asks.
  param.OpportuneAbort = true;
  param.PosFormat = "[path]:[line]:[col]";
  stdIo->SetParam(param);
  int status = 0;
  try {
    Print(LoadLevel(handler, argv[1]));
  } catch (const mrv_CUtilMsgAbort&) {
    status = 1;  // the errors have been shown
  } catch (const mrv_CUtilMsg& msg) {
    // Thrown where no handler took it; shown the same way.
    try {
      mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeError, msg);
    } catch (const mrv_CUtilMsgAbort&) {
    }
    status = 1;
  }
  handler->Flush();
  return status;
}
