#pragma once
// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which would end the
// program at once and leave its work files behind. Caught, the write fails with EFBIG instead,
// which every writer handles as the write error it is: its work files go, the old archive
// stays, the run fails. The handler does nothing and is not inherited by programs started from
// here (an ignored signal would be).
namespace engine {

void FailWritesPastFileSizeLimit();

}  // namespace engine
