#pragma once

// The state models of the simulated browser, mailbox, mail settings and address book of one internet question.

#include "internet_tools/address_book_state.h"
#include "internet_tools/browser_state.h"
#include "internet_tools/mail_settings_state.h"
#include "internet_tools/mail_state.h"
#include "internet_tools/web_addresses.h"
