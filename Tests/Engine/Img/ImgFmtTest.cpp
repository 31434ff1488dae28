#include "Engine/Img/ImgFmt.h"

#include <gtest/gtest.h>

TEST(ImgFmt, Placeholder) { EXPECT_EQ(ImgFmtGetBitsPerPixel(IMG_FMT_RGB888), 24u); }
#include "Engine/Img/ImgConverter.h"
TEST(ImgFmt, RegistryFilled) { EXPECT_EQ(ImgConverterCount(), 23u + 7u + 14u + 13u + 3u); }
