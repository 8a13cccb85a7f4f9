/* kavlib1: the whole public interface. */
#ifndef KAVLIB1_KAVLIB1_H
#define KAVLIB1_KAVLIB1_H

#include "kavlib1/wintypes.h"
#include "kavlib1/kernel.h"
#include "kavlib1/user.h"
#include "kavlib1/gdi.h"
#include "kavlib1/host.h"
#include "kavlib1/exports.h"

#endif /* KAVLIB1_KAVLIB1_H */
