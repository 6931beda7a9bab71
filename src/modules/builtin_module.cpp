#include "modules/builtin_module.h"

#include <iterator>
#include <utility>

#include "bridge/kvx_text.h"

namespace kov::modules {

using bridge::fromKvx;
using bridge::kvxText;

BuiltinMethod::BuiltinMethod(std::u16string name, Body body)
    : name_(std::move(name)), body_(std::move(body)) {}

void KVX_CALL BuiltinMethod::destroy(std::int32_t flags) {
  if (flags & KVX_DESTROY_FREE) delete this;
}

const kvx_char* KVX_CALL BuiltinMethod::invoke(KvxForm* form, const kvx_char* const* args,
                                               std::int32_t count) {
  try {
    Arguments arguments;
    for (std::int32_t i = 0; args != nullptr && i < count; ++i) {
      arguments.push_back(fromKvx(args[i]));
    }
    result_ = body_ ? body_(form, arguments) : std::u16string();
  } catch (...) {
    result_.clear();
  }
  return kvxText(result_);
}

const kvx_char* KVX_CALL BuiltinMethod::name() { return kvxText(name_); }

BuiltinModule::BuiltinModule(std::u16string name)
    : name_(std::move(name)), author_(u"Kov projector"), version_(u"1.0.0") {}

BuiltinModule::~BuiltinModule() = default;

void KVX_CALL BuiltinModule::destroy(std::int32_t flags) {
  clear();
  if (flags & KVX_DESTROY_FREE) delete this;
}

std::int32_t KVX_CALL BuiltinModule::init() {
  clear();
  try {
    defineMethods();
    return 1;
  } catch (...) {
    clear();
    return 0;
  }
}

void KVX_CALL BuiltinModule::clear() { methods_.clear(); }

void KVX_CALL BuiltinModule::tick() {}

const kvx_char* KVX_CALL BuiltinModule::name() { return kvxText(name_); }
const kvx_char* KVX_CALL BuiltinModule::author() { return kvxText(author_); }
const kvx_char* KVX_CALL BuiltinModule::version() { return kvxText(version_); }

std::int32_t KVX_CALL BuiltinModule::methodCount() {
  return static_cast<std::int32_t>(methods_.size());
}

KvxMethod* KVX_CALL BuiltinModule::methodAt(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= methods_.size()) return nullptr;
  return std::next(methods_.begin(), index)->second.get();
}

KvxMethod* KVX_CALL BuiltinModule::findMethod(const kvx_char* name) {
  try {
    auto found = methods_.find(fromKvx(name));
    return found == methods_.end() ? nullptr : found->second.get();
  } catch (...) {
    return nullptr;
  }
}

void KVX_CALL BuiltinModule::setHost(KvxHost* host) { host_ = host; }

void BuiltinModule::addMethod(std::u16string name, BuiltinMethod::Body body) {
  MethodPtr method(new BuiltinMethod(std::move(name), std::move(body)));
  std::u16string reported = fromKvx(method->name());
  methods_.emplace(std::move(reported), std::move(method));
}

void BuiltinModule::addNoOpMethod(std::u16string name) {
  addMethod(std::move(name), [](KvxForm*, const Arguments&) { return std::u16string(); });
}

}  // namespace kov::modules
