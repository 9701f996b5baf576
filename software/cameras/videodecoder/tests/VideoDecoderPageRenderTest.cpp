// The render check of the decoder's three pages through the Qt backend.
#include "DecoderTestSupport.h"
#include "PageRenderSupport.h"
#include "TbCamVideoDecoder.h"

namespace {

// The second using declaration makes AddPropertyPage public, so the test can fill a sheet of its
// own instead of going through ShowDialog.
class DecoderSheet : public TbCamVideoDecoder {
 public:
  using TbCamVideoDecoder::TbCamVideoDecoder;
  using TbCamVideoDecoder::AddPropertyPage;
};

class VideoDecoderPageRenderTest : public DecoderTest {};

TEST_F(VideoDecoderPageRenderTest, PagesAreDrawn) {
  Start(7, false, 48);
  DecoderSheet lCamera(&mGrabber, TbCamVideoDecoder::Limits(), TbCamVideoDecoder::InputsOfModule(7), false);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Declared after the camera so that it is destroyed first, while the camera that supplied its
  // pages still exists.
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u) << ErrorText(lCamera);
  RenderSheet(lSheet, "videodecoder");
}

}  // namespace
