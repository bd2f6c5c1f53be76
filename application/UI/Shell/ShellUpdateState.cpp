#include "ShellUpdateState.h"

// Until the update service client is part of the application no answer ever arrived: nothing
// is available and no meter update is pending.
namespace ShellUpdateState {
namespace {
int gFlag = 0;
}
int flag() { return gFlag; }
void setFlag(int flag) { gFlag = flag; }
int flagStatus() { return 0; }
int updateFlag() { return 0; }
}  // namespace ShellUpdateState
