// Base of the runtime modules compiled into the projector: name, author, version "1.0.0" and a
// method table filled by init. Methods are function objects over bridge text.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvx.h"

namespace kov::modules {

using Arguments = std::vector<std::u16string>;

// One method of a built-in module. Its result text lives until the next invoke.
class BuiltinMethod final : public KvxMethod {
 public:
  using Body = std::function<std::u16string(KvxForm* form, const Arguments& arguments)>;

  BuiltinMethod(std::u16string name, Body body);

  void KVX_CALL destroy(std::int32_t flags) override;
  // Runs the body; an exception from it gives empty text.
  const kvx_char* KVX_CALL invoke(KvxForm* form, const kvx_char* const* args,
                                  std::int32_t count) override;
  const kvx_char* KVX_CALL name() override;

 private:
  std::u16string name_;
  Body body_;
  std::u16string result_;
};

class BuiltinModule : public KvxModule {
 public:
  explicit BuiltinModule(std::u16string name);
  virtual ~BuiltinModule();
  BuiltinModule(const BuiltinModule&) = delete;
  BuiltinModule& operator=(const BuiltinModule&) = delete;

  // Clears; with KVX_DESTROY_FREE also deletes the object (which must come from new).
  void KVX_CALL destroy(std::int32_t flags) override;
  // Empties the table, then defineMethods; false (and an empty table) if that throws.
  std::int32_t KVX_CALL init() override;
  void KVX_CALL clear() override;
  // Built-in modules have no periodic work.
  void KVX_CALL tick() override;
  const kvx_char* KVX_CALL name() override;
  const kvx_char* KVX_CALL author() override;
  const kvx_char* KVX_CALL version() override;
  std::int32_t KVX_CALL methodCount() override;
  KvxMethod* KVX_CALL methodAt(std::int32_t index) override;
  KvxMethod* KVX_CALL findMethod(const kvx_char* name) override;
  void KVX_CALL setHost(KvxHost* host) override;

 protected:
  virtual void defineMethods() = 0;

  // Enters the method under the name it reports; the first method of a name keeps it.
  void addMethod(std::u16string name, BuiltinMethod::Body body);
  // A method that does nothing and returns empty text.
  void addNoOpMethod(std::u16string name);

  KvxHost* host() const { return host_; }

 private:
  struct MethodDestroyer {
    void operator()(KvxMethod* method) const { method->destroy(KVX_DESTROY_FREE); }
  };
  using MethodPtr = std::unique_ptr<KvxMethod, MethodDestroyer>;

  std::u16string name_;
  std::u16string author_;
  std::u16string version_;
  std::map<std::u16string, MethodPtr> methods_;  // name order
  KvxHost* host_ = nullptr;
};

}  // namespace kov::modules
