/*
 * Brackets a scope with BeginActionReads and EndActionReads on a connection that must outlive it.
 */
#include "data/ActionReads.h"

#include "data/Connection.h"

namespace quiravo {

ActionReads::ActionReads(Connection& connection) : connection_(connection) {
    connection_.BeginActionReads();
}

ActionReads::~ActionReads() {
    connection_.EndActionReads();
}

}  // namespace quiravo
