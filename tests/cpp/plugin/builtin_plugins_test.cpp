/*
 * Checks the four builtin factories: each plugin name yields an instance only from the factory of
 * its own kind, and only for its exact name.
 */
#include "plugin/builtin_plugins.h"

#include <gtest/gtest.h>

#include <string>

namespace varezuzad::plugin {
namespace {

// One value per factory tested in found.
enum class Kind { InputText, Oov, PathRewrite, ConnectionCost };

// True when the factory for kind returns a non-null instance for name; the final return is reached
// only for a value outside the enum.
bool found(Kind kind, std::string_view name) {
  switch (kind) {
    case Kind::InputText: return make_builtin_input_text(name) != nullptr;
    case Kind::Oov: return make_builtin_oov_provider(name) != nullptr;
    case Kind::PathRewrite: return make_builtin_path_rewrite(name) != nullptr;
    case Kind::ConnectionCost: return make_builtin_connection_cost(name) != nullptr;
  }
  return false;
}

TEST(BuiltinPluginsTest, EachPluginIsFoundUnderItsNameInItsOwnKindOnly) {
  struct Case {
    const char* name;
    Kind kind;
  };
  const Case cases[] = {
      {"DefaultInputTextPlugin", Kind::InputText}, {"ProlongedSoundMarkPlugin", Kind::InputText},
      {"IgnoreYomiganaPlugin", Kind::InputText},   {"MeCabOovPlugin", Kind::Oov},
      {"SimpleOovPlugin", Kind::Oov},              {"RegexOovProvider", Kind::Oov},
      {"JoinNumericPlugin", Kind::PathRewrite},    {"JoinKatakanaOovPlugin", Kind::PathRewrite},
      {"InhibitConnectionPlugin", Kind::ConnectionCost},
  };
  for (const Case& c : cases) {
    for (Kind kind : {Kind::InputText, Kind::Oov, Kind::PathRewrite, Kind::ConnectionCost}) {
      EXPECT_EQ(found(kind, c.name), kind == c.kind) << c.name << " in kind " << static_cast<int>(kind);
    }
    // Case-sensitive, whole names only.
    std::string lower = c.name;
    // Every name starts with an ASCII capital, so this arithmetic gives its lowercase letter.
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    EXPECT_FALSE(found(c.kind, lower)) << lower;
    EXPECT_FALSE(found(c.kind, std::string(c.name) + "X")) << c.name;
  }
  // No factory accepts an empty name.
  for (Kind kind : {Kind::InputText, Kind::Oov, Kind::PathRewrite, Kind::ConnectionCost}) EXPECT_FALSE(found(kind, ""));
}

}  // namespace
}  // namespace varezuzad::plugin
