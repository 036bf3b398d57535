#include "core/ResourceFile.h"

#include "wire/JsonMapper.h"

namespace zaviro::core {

Task<> ResourceFile::FillArrabicResourceFile(Context& ctx, std::string fileName) {
  GlobalData& g = ctx.global;
  if (!g.localizedKeyValues.empty()) co_return;
  g.WWWWRequestCompleated = false;

  const auto path = ctx.platform.files.assetsFolder() / fileName;
  auto text = ctx.platform.files.readFile(path);
  co_await nextFrame();  // the read completes like a request: seen on the next frame
  if (!text) {
    ctx.platform.log.line("The resource file " + fileName + " could not be read");
    co_return;
  }
  auto data = wire::fromJson<wire::LocalizationData>(*text);
  if (!data) {
    ctx.platform.log.line("The resource file " + fileName + " is not valid JSON");
    co_return;
  }
  if (data->LocalizationItems) {
    for (const auto& item : *data->LocalizationItems)
      g.localizedKeyValues.emplace(item.key, item.value);
  }
  g.WWWWRequestCompleated = true;
}

Task<> ResourceFile::LoadApplicationData(Context& ctx) {
  // The load has completed when the fill ends: a wait for the flag after it
  // would only hang on a file that could not be read.
  co_await FillArrabicResourceFile(ctx, ctx.global.ArrabicResourceJsonFileName);
}

}  // namespace zaviro::core
