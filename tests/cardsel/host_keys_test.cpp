// The keys of the host terminal, as cardsel reads them on the PC-9801
// keyboard.
#include "host_keys.h"

#include "support.h"

namespace {

class HostKeysPc98 : public MachineTest {};

TEST_F(HostKeysPc98, EveryHostKeyReadsItsCode) { expect_every_host_key_reads_its_code(pc::Keyboard::pc98); }

}  // namespace
