// The keys of the host terminal, as cardview reads them on the PC/AT
// keyboard.
#include "host_keys.h"

#include "support.h"

namespace {

class HostKeysPcAt : public MachineTest {};

TEST_F(HostKeysPcAt, EveryHostKeyReadsItsCode) { expect_every_host_key_reads_its_code(pc::Keyboard::pcat); }

}  // namespace
