// One factory maps a detected type to its extractor for the command-line driver, the
// controllers and the stub: each type gets the reader that admits it, and the listed-only
// types get none.
#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/extractor_factory.h"
#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"

using namespace engine;

namespace {

struct Case {
  TArcType type;
  const std::type_info* reader;  // null: the type is only listed
};

}  // namespace

TEST(ExtractorFactoryTest, EveryTypeGetsTheReaderThatTakesIt) {
  const Case cases[] = {
      {TArcType::NA, nullptr},         {TArcType::Unsupported, nullptr},
      {TArcType::FileError, nullptr},  {TArcType::Unknown, nullptr},
      {TArcType::ARJ, &typeid(TUnARJ)}, {TArcType::ArjExe, &typeid(TUnARJ)},
      {TArcType::ARC, &typeid(TUnARC)}, {TArcType::ArcExe, &typeid(TUnARC)},
      {TArcType::BH, &typeid(TUnBH)},   {TArcType::BHExe, &typeid(TUnBH)},
      {TArcType::CAB, nullptr},         {TArcType::GZip, &typeid(TUnGZIP)},
      {TArcType::HA, nullptr},          {TArcType::LHA, &typeid(TUnLHA)},
      {TArcType::LZH, &typeid(TUnLHA)}, {TArcType::LzhExe, &typeid(TUnLHA)},
      {TArcType::PAK, nullptr},         {TArcType::PakExe, nullptr},
      {TArcType::RAR, nullptr},         {TArcType::RarExe, nullptr},
      {TArcType::TAR, &typeid(TUnTAR)}, {TArcType::ZIP, &typeid(TUnZIP)},
      {TArcType::ZipExe, &typeid(TUnZIP)}, {TArcType::Zip250, &typeid(TUnZIP)},
      {TArcType::Zip250Exe, &typeid(TUnZIP)}, {TArcType::ZOO, &typeid(TUnZOO)},
  };
  ASSERT_EQ(std::size(cases), static_cast<size_t>(TArcType::ZOO) + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ArcTypeName(c.type)));
    std::unique_ptr<TUnBase> x = MakeExtractorFor(c.type);
    if (!c.reader) {
      EXPECT_EQ(x, nullptr);
      continue;
    }
    ASSERT_NE(x, nullptr);
    const TUnBase& made = *x;
    EXPECT_EQ(typeid(made), *c.reader);
  }
}
