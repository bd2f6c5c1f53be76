#pragma once
// The update state as the shell reads it: what the update service's last answer said about the
// application and the attached meter. The update classes own these values; the shell only reads
// them (and clears the available flag once its screen was shown).
namespace ShellUpdateState {

// 1: an update is available.
int flag();
void setFlag(int flag);
// The meter-update status of the last answer; 0: none.
int flagStatus();
void setFlagStatus(int status);
// 0 no meter update, 1 meter software older than required, 2 meter asks for recovery.
int updateFlag();

}  // namespace ShellUpdateState
