// A runtime module for tests: methods that record their calls and return a fixed result.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/kvx_text.h"
#include "kvx.h"

namespace kov::test {

class FakeMethod final : public KvxMethod {
 public:
  struct Call {
    KvxForm* form;
    std::vector<std::u16string> arguments;
  };

  FakeMethod(std::u16string name, std::u16string result)
      : name_(std::move(name)), result_(std::move(result)) {}

  std::vector<Call> calls;

  void KVX_CALL destroy(int32_t) override {}
  const kvx_char* KVX_CALL invoke(KvxForm* form, const kvx_char* const* args,
                                  int32_t count) override {
    Call call{form, {}};
    for (int32_t i = 0; i < count; ++i) call.arguments.push_back(bridge::fromKvx(args[i]));
    calls.push_back(std::move(call));
    return bridge::kvxText(result_);
  }
  const kvx_char* KVX_CALL name() override { return bridge::kvxText(name_); }

 private:
  std::u16string name_;
  std::u16string result_;
};

class FakeModule final : public KvxModule {
 public:
  explicit FakeModule(std::u16string name) : name_(std::move(name)) {}

  FakeMethod& addMethod(const std::u16string& name, std::u16string result = {}) {
    auto& slot = methods_[name];
    slot = std::make_unique<FakeMethod>(name, std::move(result));
    return *slot;
  }

  std::function<void()> onTick;
  KvxHost* host = nullptr;

  void KVX_CALL destroy(int32_t) override {}
  int32_t KVX_CALL init() override { return 1; }
  void KVX_CALL clear() override { methods_.clear(); }
  void KVX_CALL tick() override {
    if (onTick) onTick();
  }
  const kvx_char* KVX_CALL name() override { return bridge::kvxText(name_); }
  const kvx_char* KVX_CALL author() override { return bridge::kvxText(name_); }
  const kvx_char* KVX_CALL version() override { return bridge::kvxText(name_); }
  int32_t KVX_CALL methodCount() override { return static_cast<int32_t>(methods_.size()); }
  KvxMethod* KVX_CALL methodAt(int32_t index) override {
    for (auto& [name, method] : methods_) {
      if (index-- == 0) return method.get();
    }
    return nullptr;
  }
  KvxMethod* KVX_CALL findMethod(const kvx_char* name) override {
    auto found = methods_.find(bridge::fromKvx(name));
    return found == methods_.end() ? nullptr : found->second.get();
  }
  void KVX_CALL setHost(KvxHost* newHost) override { host = newHost; }

 private:
  std::u16string name_;
  std::map<std::u16string, std::unique_ptr<FakeMethod>> methods_;
};

}  // namespace kov::test
