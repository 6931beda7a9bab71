// kvx_module_base.h - header-only helpers for writing a runtime module library against kvx.h.
//
//   class Greeter : public kvx::ModuleBase {
//    public:
//     Greeter() : ModuleBase(KVX_TEXT("kov.Greeter"), KVX_TEXT("Me"), KVX_TEXT("1.0.0")) {}
//    protected:
//     void defineMethods() override {
//       addMethod(KVX_TEXT("hello"), [](const kvx::Args& args) {
//         return kvx::quoted(KVX_TEXT("Hello ") + (args.empty() ? kvx::String() : args[0]));
//       });
//     }
//   };
//   KVX_PLUGIN_MODULES(Greeter)
//
// Every exception thrown by a method body, by defineMethods or by the on* hooks is caught here,
// at the boundary: a failing method returns empty text, a failing init returns 0.
#ifndef KVX_MODULE_BASE_H
#define KVX_MODULE_BASE_H

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kvx.h"

#if defined(_WIN32)
#define KVX_TEXT(literal) L##literal
#else
#define KVX_TEXT(literal) u##literal
#endif

namespace kvx {

using String = std::basic_string<kvx_char>;
using Args = std::vector<String>;

// A string in the value grammar: the text in double quotes, inner double quotes as "@q@".
inline String quoted(const String& text) {
  String out;
  out.reserve(text.size() + 2);
  out.push_back(kvx_char('"'));
  for (kvx_char c : text) {
    if (c == kvx_char('"')) {
      out += KVX_TEXT("@q@");
    } else {
      out.push_back(c);
    }
  }
  out.push_back(kvx_char('"'));
  return out;
}

inline String boolean(bool value) { return value ? KVX_TEXT("true") : KVX_TEXT("false"); }

// A method whose body is a function object. Owned by its module.
class Method final : public KvxMethod {
 public:
  using Body = std::function<String(KvxForm* form, const Args& args)>;

  Method(String name, Body body) : name_(std::move(name)), body_(std::move(body)) {}

  void KVX_CALL destroy(int32_t flags) override {
    if (flags & KVX_DESTROY_FREE) delete this;
  }

  const kvx_char* KVX_CALL invoke(KvxForm* form, const kvx_char* const* args,
                                  int32_t count) override {
    try {
      Args list;
      for (int32_t i = 0; args != nullptr && i < count; ++i) {
        list.emplace_back(args[i] != nullptr ? args[i] : KVX_TEXT(""));
      }
      result_ = body_(form, list);
    } catch (...) {
      result_.clear();
    }
    return result_.c_str();
  }

  const kvx_char* KVX_CALL name() override { return name_.c_str(); }

 private:
  String name_;
  Body body_;
  String result_;
};

// A module with a method table. Derive, define the methods in defineMethods, and list the class
// in KVX_PLUGIN_MODULES. Objects live in the library's static storage, so destroy only clears.
class ModuleBase : public KvxModule {
 public:
  ModuleBase(String name, String author, String version)
      : name_(std::move(name)), author_(std::move(author)), version_(std::move(version)) {}
  ModuleBase(const ModuleBase&) = delete;
  ModuleBase& operator=(const ModuleBase&) = delete;

  void KVX_CALL destroy(int32_t) override { clear(); }

  int32_t KVX_CALL init() override {
    clear();
    try {
      defineMethods();
      if (onInit()) return 1;
    } catch (...) {
    }
    clear();
    return 0;
  }

  void KVX_CALL clear() override {
    try {
      onClear();
    } catch (...) {
    }
    methods_.clear();
  }

  void KVX_CALL tick() override {
    try {
      onTick();
    } catch (...) {
    }
  }

  const kvx_char* KVX_CALL name() override { return name_.c_str(); }
  const kvx_char* KVX_CALL author() override { return author_.c_str(); }
  const kvx_char* KVX_CALL version() override { return version_.c_str(); }
  int32_t KVX_CALL methodCount() override { return static_cast<int32_t>(methods_.size()); }

  KvxMethod* KVX_CALL methodAt(int32_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= methods_.size()) return nullptr;
    return std::next(methods_.begin(), index)->second.get();
  }

  KvxMethod* KVX_CALL findMethod(const kvx_char* name) override {
    if (name == nullptr) return nullptr;
    try {
      auto found = methods_.find(String(name));
      return found == methods_.end() ? nullptr : found->second.get();
    } catch (...) {
      return nullptr;
    }
  }

  void KVX_CALL setHost(KvxHost* host) override { host_ = host; }

 protected:
  // Called by init (after clear): add every method here.
  virtual void defineMethods() = 0;
  // Called by init after defineMethods; false makes init fail.
  virtual bool onInit() { return true; }
  // Called by clear before the methods are destroyed.
  virtual void onClear() {}
  // Called on the command thread; see kvx.h for the threading rules.
  virtual void onTick() {}

  // body: String(const Args&) or String(KvxForm*, const Args&). The first method of a name wins.
  template <typename Body>
  void addMethod(String name, Body&& body) {
    Method::Body wrapped;
    if constexpr (std::is_invocable_v<Body&, KvxForm*, const Args&>) {
      wrapped = std::forward<Body>(body);
    } else {
      static_assert(std::is_invocable_v<Body&, const Args&>,
                    "a method body takes (const kvx::Args&) or (KvxForm*, const kvx::Args&)");
      wrapped = [inner = std::forward<Body>(body)](KvxForm*, const Args& args) {
        return inner(args);
      };
    }
    MethodPtr method(new Method(name, std::move(wrapped)));
    methods_.emplace(std::move(name), std::move(method));
  }

  // Null until the host registered the module.
  KvxHost* host() const { return host_; }

 private:
  struct MethodDestroyer {
    void operator()(KvxMethod* method) const { method->destroy(KVX_DESTROY_FREE); }
  };
  using MethodPtr = std::unique_ptr<KvxMethod, MethodDestroyer>;

  String name_;
  String author_;
  String version_;
  std::map<String, MethodPtr> methods_;
  KvxHost* host_ = nullptr;
};

namespace detail {

// The modules of one library, constructed together on first use and destroyed when the library
// is unloaded.
template <typename... Modules>
struct ModuleSet {
  static constexpr int32_t count() { return static_cast<int32_t>(sizeof...(Modules)); }

  static KvxModule* at(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return pick(index, std::index_sequence_for<Modules...>());
  }

 private:
  static std::tuple<Modules...>& all() {
    static std::tuple<Modules...> modules;
    return modules;
  }

  template <std::size_t... I>
  static KvxModule* pick(int32_t index, std::index_sequence<I...>) {
    KvxModule* found = nullptr;
    ((static_cast<int32_t>(I) == index ? (found = &std::get<I>(all()), 0) : 0), ...);
    return found;
  }
};

}  // namespace detail
}  // namespace kvx

// Defines the two entry points for the listed module classes, in index order.
#define KVX_PLUGIN_MODULES(...)                                                     \
  extern "C" KVX_EXPORT int32_t KVX_ENTRY GetNumPlugins(void) {                     \
    return ::kvx::detail::ModuleSet<__VA_ARGS__>::count();                          \
  }                                                                                 \
  extern "C" KVX_EXPORT KvxModule* KVX_ENTRY GetPluginInstance(int32_t index) {     \
    try {                                                                           \
      return ::kvx::detail::ModuleSet<__VA_ARGS__>::at(index);                      \
    } catch (...) {                                                                 \
      return nullptr;                                                               \
    }                                                                               \
  }

#endif  // KVX_MODULE_BASE_H
