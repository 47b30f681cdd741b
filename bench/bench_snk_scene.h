#pragma once

// Two deterministic scene-like snake trees for the snake benchmarks, and the
// same data as JSON for the peers.
//
// The mesh scene (MakeScene): a header chunk, then materials, meshes
// (positions, normals and texture coordinates as float lists, triangle
// indices as integers), lights, cameras and a hierarchy of objects (a 4x4
// transform, meshes and materials named by reference, children several to a
// field). Few fields, most bytes in long number lists: about 20,000 fields
// in 20.6 MB of text.
//
// The object scene (MakeObjectScene): 60,000 small objects, most at the top
// and a quarter of those holding 1 to 5 children in a "child" field. Each
// has a unique name, a mesh path and a material drawn from a few hundred,
// position, rotation, scale and bounds as short float lists, 2 or 3 tags,
// a layer, flags and an id; "visible" only where it is off. About 707,000
// fields in 20.6 MB of text and 9.2 MB of binary: what a level editor saves,
// where the cost is per field, not per number.
//
// In both, field names repeat as in real data; strings hold names, paths,
// and non-ASCII text (the mesh scene also escapes, mixed kinds in a field
// and empty fields). Every float is a multiple of 1/64, 1/8 or 1/4 that six
// significant digits hold exactly, so the snake text (which keeps six) and
// JSON (the shortest text that reads back) write the same digits, and a tree
// read back from text equals the generated one.
//
// JSON form, the same for both peers: a chunk is an array of its fields in
// order; a field is an object {"n": name, "i": [integers], "f": [floats],
// "s": [strings], "c": [chunks]}, each kind left out when the field has no
// value of it. The arrays keep the field order and the repeated names that a
// JSON object could not. As in the text writer, a null field is left out and
// a null chunk stands as an empty one.

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "util/base/util_str.h"
#include "util/cont/util_strpool.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_memstream.h"

namespace snk_scene {

// xorshift32: the same sequence on every platform and library.
class CRng {
 public:
  explicit CRng(uint32_t seed) : m_state(seed) {}
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // -1 to 1 in steps of 1/64.
  float Unit() { return static_cast<float>(Below(129) - 64) / 64.0f; }
  // 0 to 1 in steps of 1/64.
  float Fraction() { return static_cast<float>(Below(65)) / 64.0f; }
  // -999.875 to 999.875 in steps of 1/8.
  float Coord() { return static_cast<float>(Below(15999) - 7999) / 8.0f; }
  // -8 to 8 in steps of 1/4: an extent about an object's origin.
  float Local() { return static_cast<float>(Below(65) - 32) / 4.0f; }
  // -1 to 1 in steps of 1/8.
  float Turn() { return static_cast<float>(Below(17) - 8) / 8.0f; }
  // 0.125 to 4 in steps of 1/8.
  float Scale() { return static_cast<float>(Below(32) + 1) / 8.0f; }

 private:
  uint32_t m_state;
};

// Names of objects, one of them not ASCII.
inline constexpr const char* c_objectNames[] = {"Lagerhaus", "Kran", "Stra\xc3\x9f\x65nlampe",
                                                "Boot", "\xe5\x80\x89\xe5\xba\xab"};

// What both generators build with: named fields of pooled names and
// strings, values drawn from one sequence.
class CTreeGen {
 protected:
  explicit CTreeGen(uint32_t seed) : m_rng(seed) {}

  mrv_CUtilStr Pooled(const std::string& text) { return m_pool.Find(text.c_str()); }
  static std::string Numbered(const char* prefix, int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%s_%04d", prefix, i);
    return text;
  }

  mrv_CUtilSnkField* Field(mrv_CUtilSnkChunk* chunk, const char* name) {
    mrv_CUtilPtr<mrv_CUtilSnkField> field(new mrv_CUtilSnkField);
    field->Name = m_pool.Find(name);
    chunk->FieldArray.InsertBack(field);
    return field;
  }
  // A field holding one new chunk; returns the chunk.
  mrv_CUtilSnkChunk* Sub(mrv_CUtilSnkChunk* chunk, const char* name) {
    return AddChunk(Field(chunk, name));
  }
  static mrv_CUtilSnkChunk* AddChunk(mrv_CUtilSnkField* field) {
    mrv_CUtilPtr<mrv_CUtilSnkChunk> sub(new mrv_CUtilSnkChunk);
    field->ChunkArray.InsertBack(sub);
    return sub;
  }
  void Str(mrv_CUtilSnkChunk* chunk, const char* name, const std::string& value) {
    Field(chunk, name)->StrArray.InsertBack(Pooled(value));
  }
  void Int(mrv_CUtilSnkChunk* chunk, const char* name, int value) {
    Field(chunk, name)->IntArray.InsertBack(value);
  }
  void Floats(mrv_CUtilSnkChunk* chunk, const char* name, int cnt, float (CRng::*make)()) {
    mrv_CUtilSnkField* field = Field(chunk, name);
    field->FloatArray.SetAlloc(cnt);
    for (int i = 0; i < cnt; ++i) field->FloatArray.InsertBack((m_rng.*make)());
  }

  CRng m_rng;
  mrv_CUtilStrPool m_pool;
};

// Meshes with long float and index lists: few fields, most bytes in numbers.
class CSceneGen : CTreeGen {
 public:
  explicit CSceneGen(int meshCnt) : CTreeGen(20261222), m_meshCnt(meshCnt) {}

  mrv_CUtilPtr<mrv_CUtilSnkChunk> Make() {
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root(new mrv_CUtilSnkChunk);
    AddHeader(root);
    const int materialCnt = m_meshCnt / 4 + 1;
    for (int i = 0; i < materialCnt; ++i) AddMaterial(root, i);
    for (int i = 0; i < m_meshCnt; ++i) AddMesh(root, i, materialCnt);
    for (int i = 0; i < m_meshCnt / 8 + 1; ++i) AddLight(root, i);
    for (int i = 0; i < 4; ++i) AddCamera(root, i);
    for (int i = 0; i < m_meshCnt / 2 + 1; ++i) AddObject(Sub(root, "object"), 0, materialCnt);
    return root;
  }

 private:
  void Transform(mrv_CUtilSnkChunk* chunk) {
    mrv_CUtilSnkField* field = Field(chunk, "transform");
    for (int i = 0; i < 12; ++i) field->FloatArray.InsertBack(m_rng.Unit());
    for (int i = 0; i < 3; ++i) field->FloatArray.InsertBack(m_rng.Coord());
    field->FloatArray.InsertBack(1.0f);
  }

  void AddHeader(mrv_CUtilSnkChunk* root) {
    mrv_CUtilSnkChunk* header = Sub(root, "scene");
    Str(header, "name", "Harbour district \xe2\x80\x93 evening");
    Field(header, "version")->IntArray.InsertBack(2);
    header->FieldArray.FetchBack()->IntArray.InsertBack(3);
    Str(header, "author", "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m, \xe6\x9d\xb1\xe4\xba\xac");
    Str(header, "description", "Docks, warehouses and the old \"Fischmarkt\".\nLit at dusk.\t(v2)");
    Str(header, "source", "C:\\Projects\\Harbour\\harbour.scene");
    Field(header, "unit")->FloatArray.InsertBack(1.0f);
  }

  void AddMaterial(mrv_CUtilSnkChunk* root, int i) {
    mrv_CUtilSnkChunk* material = Sub(root, "material");
    Str(material, "name", Numbered("mat", i));
    Floats(material, "diffuse", 4, &CRng::Fraction);
    Floats(material, "specular", 4, &CRng::Fraction);
    Field(material, "shininess")->FloatArray.InsertBack(static_cast<float>(m_rng.Below(128)));
    const char* kinds[] = {"wood", "brick", "metal", "glass", "stone"};
    const std::string base =
        std::string("textures/") + kinds[i % 5] + "/" + Numbered(kinds[i % 5], i);
    mrv_CUtilSnkField* texture = Field(material, "texture");
    texture->StrArray.InsertBack(Pooled(base + "_diffuse.png"));
    texture->StrArray.InsertBack(Pooled(base + "_normal.png"));
    mrv_CUtilSnkField* flags = Field(material, "flags");
    for (int k = 0; k < 3; ++k) flags->IntArray.InsertBack(m_rng.Below(2));
    if (i % 7 == 0) Field(material, "double_sided");
  }

  void AddMesh(mrv_CUtilSnkChunk* root, int i, int materialCnt) {
    mrv_CUtilSnkChunk* mesh = Sub(root, "mesh");
    const int vertexCnt = 100 + m_rng.Below(400);
    Str(mesh, "name", Numbered("mesh", i));
    Str(mesh, "material", Numbered("mat", m_rng.Below(materialCnt)));
    Int(mesh, "vertex_cnt", vertexCnt);
    Floats(mesh, "position", 3 * vertexCnt, &CRng::Coord);
    Floats(mesh, "normal", 3 * vertexCnt, &CRng::Unit);
    Floats(mesh, "uv", 2 * vertexCnt, &CRng::Fraction);
    mrv_CUtilSnkField* index = Field(mesh, "index");
    const int indexCnt = 6 * vertexCnt;
    index->IntArray.SetAlloc(indexCnt);
    for (int k = 0; k < indexCnt; ++k) index->IntArray.InsertBack(m_rng.Below(vertexCnt));
    Floats(mesh, "bounds", 6, &CRng::Coord);
  }

  void AddLight(mrv_CUtilSnkChunk* root, int i) {
    mrv_CUtilSnkChunk* light = Sub(root, "light");
    const char* types[] = {"point", "spot", "directional"};
    Str(light, "name", Numbered("Laterne", i));
    Str(light, "type", types[i % 3]);
    Floats(light, "color", 3, &CRng::Fraction);
    Field(light, "intensity")->FloatArray.InsertBack(static_cast<float>(m_rng.Below(800)) / 8.0f);
    Floats(light, "position", 3, &CRng::Coord);
    Int(light, "priority", m_rng.Below(200) - 100);
  }

  void AddCamera(mrv_CUtilSnkChunk* root, int i) {
    mrv_CUtilSnkChunk* camera = Sub(root, "camera");
    Str(camera, "name", Numbered("Kamera", i));
    Field(camera, "fov")->FloatArray.InsertBack(45.0f + static_cast<float>(i) * 7.5f);
    Field(camera, "near")->FloatArray.InsertBack(0.125f);
    Field(camera, "far")->FloatArray.InsertBack(5000.0f);
    Transform(camera);
  }

  // An object and, at the upper levels, its children, several to the field.
  void AddObject(mrv_CUtilSnkChunk* object, int depth, int materialCnt) {
    const int id = m_objectCnt++;
    Str(object, "name", Numbered(c_objectNames[id % 5], id));
    Transform(object);
    if (m_meshCnt > 0) Str(object, "mesh", Numbered("mesh", m_rng.Below(m_meshCnt)));
    Str(object, "material", Numbered("mat", m_rng.Below(materialCnt)));
    mrv_CUtilSnkField* tag = Field(object, "tag");
    tag->StrArray.InsertBack(Pooled(id % 3 ? "static" : "dynamic"));
    tag->StrArray.InsertBack(Pooled("shadow"));
    Int(object, "visible", id % 11 ? 1 : 0);
    // Mixed kinds in one field: a layer number and its name.
    mrv_CUtilSnkField* layer = Field(object, "layer");
    layer->IntArray.InsertBack(id % 4);
    layer->StrArray.InsertBack(Pooled(id % 4 ? "default" : "background"));
    if (id % 13 == 0) Field(object, "selected");
    if (depth >= 2) return;
    const int childCnt = m_rng.Below(4);
    if (childCnt == 0) return;
    mrv_CUtilSnkField* children = Field(object, "child");
    for (int k = 0; k < childCnt; ++k) AddObject(AddChunk(children), depth + 1, materialCnt);
  }

  int m_meshCnt;
  int m_objectCnt = 0;
};

// Many small objects: the most fields for the bytes, few numbers to a field,
// strings in nearly every object.
class CObjectSceneGen : CTreeGen {
 public:
  explicit CObjectSceneGen(int objectCnt) : CTreeGen(20270105), m_objectCnt(objectCnt) {}

  mrv_CUtilPtr<mrv_CUtilSnkChunk> Make() {
    // Four sorts of four shapes each: "meshes/props/crate_0000.mesh".
    const char* sorts[] = {"props", "houses", "plants", "boats"};
    const char* shapes[] = {"crate", "barrel", "bench", "lamp",  "store", "shed",  "wall", "roof",
                            "tree",  "bush",   "hedge", "grass", "boat",  "barge", "buoy", "pier"};
    for (int i = 0; i < c_meshCnt; ++i) {
      m_meshes[i] = Pooled(std::string("meshes/") + sorts[i % 4] + "/" +
                           Numbered(shapes[i % 4 * 4 + i / 4 % 4], i) + ".mesh");
    }
    const char* kinds[] = {"wood", "brick", "metal", "glass", "stone", "paint"};
    for (int i = 0; i < c_materialCnt; ++i) {
      m_materials[i] = Pooled(Numbered(kinds[i % 6], i));
    }
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root(new mrv_CUtilSnkChunk);
    while (m_madeCnt < m_objectCnt) AddObject(Sub(root, "object"), 0);
    return root;
  }

 private:
  static constexpr int c_meshCnt = 320;
  static constexpr int c_materialCnt = 240;

  void AddObject(mrv_CUtilSnkChunk* object, int depth) {
    const int id = m_madeCnt++;
    Str(object, "name", Numbered(c_objectNames[id % 5], id));
    Field(object, "mesh")->StrArray.InsertBack(m_meshes[m_rng.Below(c_meshCnt)]);
    Field(object, "material")->StrArray.InsertBack(m_materials[m_rng.Below(c_materialCnt)]);
    Floats(object, "position", 3, &CRng::Coord);
    // A quaternion; most objects turn about the vertical axis only.
    mrv_CUtilSnkField* rotation = Field(object, "rotation");
    const bool upright = id % 4 != 0;
    for (int k = 0; k < 4; ++k) {
      rotation->FloatArray.InsertBack(upright && k % 2 == 0 ? 0.0f : m_rng.Turn());
    }
    // Half the objects keep their size, most others scale alike on every axis.
    mrv_CUtilSnkField* scale = Field(object, "scale");
    const float uniform = id % 2 ? 1.0f : m_rng.Scale();
    for (int k = 0; k < 3; ++k) scale->FloatArray.InsertBack(id % 8 ? uniform : m_rng.Scale());
    Floats(object, "bounds", 6, &CRng::Local);
    const char* tags[] = {"shadow", "solid", "navmesh", "lod", "mirror", "night"};
    mrv_CUtilSnkField* tag = Field(object, "tag");
    tag->StrArray.InsertBack(Pooled(id % 3 ? "static" : "dynamic"));
    const int first = m_rng.Below(6);
    tag->StrArray.InsertBack(Pooled(tags[first]));
    if (id % 2) tag->StrArray.InsertBack(Pooled(tags[(first + 1 + m_rng.Below(5)) % 6]));
    Int(object, "layer", m_rng.Below(8));
    mrv_CUtilSnkField* flags = Field(object, "flags");
    flags->IntArray.InsertBack(m_rng.Below(256));
    flags->IntArray.InsertBack(m_rng.Below(16));
    flags->IntArray.InsertBack(m_rng.Below(2));
    Int(object, "id", id);
    // Written, as exporters do, only where it is not the default.
    if (id % 16 == 0) Int(object, "visible", 0);
    if (depth >= 1 || m_rng.Below(4) > 0) return;
    mrv_CUtilSnkField* children = nullptr;
    for (int k = 1 + m_rng.Below(5); k > 0 && m_madeCnt < m_objectCnt; --k) {
      if (!children) children = Field(object, "child");
      AddObject(AddChunk(children), depth + 1);
    }
  }

  int m_objectCnt;
  int m_madeCnt = 0;
  mrv_CUtilStr m_meshes[c_meshCnt];
  mrv_CUtilStr m_materials[c_materialCnt];
};

// The generated scene with meshCnt meshes; about 20 MB of text at 690.
inline mrv_CUtilPtr<mrv_CUtilSnkChunk> MakeScene(int meshCnt) { return CSceneGen(meshCnt).Make(); }

// The object-heavy scene: 60,000 objects.
inline mrv_CUtilPtr<mrv_CUtilSnkChunk> MakeObjectScene() { return CObjectSceneGen(60000).Make(); }

// The two scenes every snake load benchmark runs on.
enum class EScene { Mesh, Objects };

inline const char* SceneName(EScene scene) { return scene == EScene::Mesh ? "mesh" : "objects"; }

inline mrv_CUtilPtr<mrv_CUtilSnkChunk> MakeScene(EScene scene) {
  return scene == EScene::Mesh ? MakeScene(690) : MakeObjectScene();
}

// A program's Data for scene, made on first use, so that a run filtered to
// one scene does not build the other.
template <class Data>
Data& DataOf(EScene scene) {
  static std::unique_ptr<Data> made[2];
  std::unique_ptr<Data>& data = made[scene == EScene::Objects];
  if (!data) data = std::make_unique<Data>(scene);
  return *data;
}

// The snake text form of a tree as the benchmarks time it: UTF-8 with its
// byte order mark, named "scene.snk"; and a load of it from the start.
inline mrv_CUtilPtr<mrv_CUtilMemStream> WriteText(mrv_CUtilSnkChunk* root) {
  constexpr int c_formatUtf8 = 3;
  const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "scene.snk"));
  stream->Write(sizeof bom, bom);
  mrv_CUtilSnkTextWrite::WriteData(nullptr, "scene.snk", mrv_CUtilSnkTextWriteParam(), stream,
                                   false, c_formatUtf8, root);
  return stream;
}

inline mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadText(mrv_CUtilMemStream* stream, bool noInfo) {
  stream->SetPos(0);
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  mrv_CUtilSnkTextRead::ReadData(nullptr, "scene.snk", stream, noInfo, format, root);
  return root;
}

inline std::string StdStr(const mrv_CUtilStr& text) {
  return std::string(text.GetChars(), static_cast<size_t>(text.GetLen()));
}

inline nlohmann::json ToNlohmann(const mrv_CUtilSnkChunk* chunk) {
  nlohmann::json out = nlohmann::json::array();
  if (!chunk) return out;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    nlohmann::json& value = out.emplace_back(nlohmann::json::object());
    value["n"] = StdStr(field->Name);
    if (!field->IntArray.IsEmpty()) {
      nlohmann::json& ints = value["i"] = nlohmann::json::array();
      for (int k = 0; k < field->IntArray.GetCnt(); ++k) {
        ints.push_back(field->IntArray.GetAtRaw(k));
      }
    }
    if (!field->FloatArray.IsEmpty()) {
      nlohmann::json& floats = value["f"] = nlohmann::json::array();
      for (int k = 0; k < field->FloatArray.GetCnt(); ++k) {
        floats.push_back(static_cast<double>(field->FloatArray.GetAtRaw(k)));
      }
    }
    if (!field->StrArray.IsEmpty()) {
      nlohmann::json& strs = value["s"] = nlohmann::json::array();
      for (int k = 0; k < field->StrArray.GetCnt(); ++k) {
        strs.push_back(StdStr(field->StrArray.GetAtRaw(k)));
      }
    }
    if (!field->ChunkArray.IsEmpty()) {
      nlohmann::json& chunks = value["c"] = nlohmann::json::array();
      for (int k = 0; k < field->ChunkArray.GetCnt(); ++k) {
        chunks.push_back(ToNlohmann(field->ChunkArray.FetchAtRaw(k)));
      }
    }
  }
  return out;
}

// Fills out with the chunk, the texts copied into alloc.
template <class Value, class Allocator>
void FillRapidJson(const mrv_CUtilSnkChunk* chunk, Value& out, Allocator& alloc) {
  out.SetArray();
  if (!chunk) return;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    Value value(rapidjson::kObjectType);
    value.AddMember("n",
                    Value(field->Name.GetChars(),
                          static_cast<rapidjson::SizeType>(field->Name.GetLen()), alloc),
                    alloc);
    if (!field->IntArray.IsEmpty()) {
      Value ints(rapidjson::kArrayType);
      for (int k = 0; k < field->IntArray.GetCnt(); ++k) {
        ints.PushBack(field->IntArray.GetAtRaw(k), alloc);
      }
      value.AddMember("i", ints, alloc);
    }
    if (!field->FloatArray.IsEmpty()) {
      Value floats(rapidjson::kArrayType);
      for (int k = 0; k < field->FloatArray.GetCnt(); ++k) {
        floats.PushBack(static_cast<double>(field->FloatArray.GetAtRaw(k)), alloc);
      }
      value.AddMember("f", floats, alloc);
    }
    if (!field->StrArray.IsEmpty()) {
      Value strs(rapidjson::kArrayType);
      for (int k = 0; k < field->StrArray.GetCnt(); ++k) {
        const mrv_CUtilStr& text = field->StrArray.GetAtRaw(k);
        strs.PushBack(
            Value(text.GetChars(), static_cast<rapidjson::SizeType>(text.GetLen()), alloc), alloc);
      }
      value.AddMember("s", strs, alloc);
    }
    if (!field->ChunkArray.IsEmpty()) {
      Value chunks(rapidjson::kArrayType);
      for (int k = 0; k < field->ChunkArray.GetCnt(); ++k) {
        Value sub;
        FillRapidJson(field->ChunkArray.FetchAtRaw(k), sub, alloc);
        chunks.PushBack(sub, alloc);
      }
      value.AddMember("c", chunks, alloc);
    }
    out.PushBack(value, alloc);
  }
}

// Makes doc (a RapidJSON document of any allocator) hold the chunk.
template <class Document>
void ToRapidJson(const mrv_CUtilSnkChunk* chunk, Document& doc) {
  FillRapidJson(chunk, static_cast<typename Document::ValueType&>(doc), doc.GetAllocator());
}

}  // namespace snk_scene
