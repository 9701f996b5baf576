// The device link of MODE_FILTER: commands, serial ports and interrupts on the host's stack as
// in MODE_UDP (the filter carries no commands), image data through the filter driver's control
// device of the entry's adapter ("\\.\nLoop<n>"), whose handle is connected to the device.
#pragma once

#include "LinkDrv.h"
#include "TbUdpLink.h"

class TbFilterLink : public TbUdpLink {
 public:
  ~TbFilterLink() override;

  ULONG Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
             const TbErrorInterface& aError) override;
  void Close() override;
  // Reads through the filter (TbDriverDataChannel).
  std::unique_ptr<TbDataChannel> OpenDataChannel(ULONG aChannel, USHORT aPort, USHORT aGroup,
                                                 const TbErrorInterface& aError) override;

 private:
  LinkDrv mFilter;
};
