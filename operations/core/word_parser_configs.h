#pragma once
// The word rules each form gives its parser.
class TFParse;

// File masks and filters of the listing and extraction controller.
void ConfigureForListing(TFParse& parser);
// Include, exclude and delete masks of the job controller.
void ConfigureForJobs(TFParse& parser);
// Command lines of the command console.
void ConfigureForConsole(TFParse& parser);
// The web address of the comment dialog (letter case kept).
void ConfigureForCommentAddress(TFParse& parser);
