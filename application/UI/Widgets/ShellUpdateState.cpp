#include "ShellUpdateState.h"

#include "UpdateManager.h"

// The update state is the update service client's record; the shell reads it (and clears the
// available flag once its screen was shown, and both flags when the meter goes).
namespace ShellUpdateState {
int flag() { return UpdateManager::sharedManager().flag(); }
void setFlag(int flag) { UpdateManager::sharedManager().setFlag(flag); }
int flagStatus() { return UpdateManager::sharedManager().flagStatus(); }
void setFlagStatus(int status) { UpdateManager::sharedManager().setFlagStatus(status); }
int updateFlag() { return UpdateManager::sharedManager().updateFlag(); }
}  // namespace ShellUpdateState
