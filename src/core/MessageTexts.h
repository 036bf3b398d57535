/*
 * Holds fixed message strings as static constants, so an instance carries no data for them.
 * GlobalData derives from the struct, which lets a controller read a text through global(). The
 * Arabic is stored as plain letters in reading order; the message dialog expects text already
 * shaped, so a caller shapes it first. Some texts are English, and some constants share the same
 * wording, so neither the language nor the text identifies a constant.
 */
#pragma once

// Every text the code shows to the user, exactly as it must appear (leading,
// trailing and doubled spaces included). Layout labels come from the
// resource file instead.

#include <string>

namespace zaviro::core {

// Being inline, each constant is a single object in the program, although many source files may
// include this header.
struct MessageTexts {
  inline static const std::string NO_REcomendation_Exist = "لا توجد توصيات.";
  inline static const std::string Provide_Email_Password =
      "يرجى تقديم البريد الإلكتروني / كلمة المرور.";
  // The text says that the e-mail address or the password is wrong, not the address alone as the
  // name suggests, so it does not tell the user which of the two failed.
  inline static const std::string Invalid_Email_Address =
      " البريد الالكتروني او كلمة المرور غير صحيحة  ";
  inline static const std::string NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE =
      "لا يوجد اتصال بالإنترنت الآن يرجى المحاولة مرة أخرى في وقت لاحق";
  inline static const std::string Video_Not_Playing_Message = "Video is not playing.";
  // Word for word the same as NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE. The user cannot tell a
  // missing connection from an unreachable server, and a change of wording has to be made in both.
  inline static const std::string NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE =
      "لا يوجد اتصال بالإنترنت الآن يرجى المحاولة مرة أخرى في وقت لاحق";
  inline static const std::string COMMING_SOON_MESSAGE = "قريباً";
  inline static const std::string User_Registration_Provide_Email = "البريد الإلكتروني مطلوب";
  inline static const std::string User_Registration_Provide_Password = "كلمة المرور مطلوبة";
  inline static const std::string User_Registration_Confirm_Password =
      "تأكيد كلمة المرور المطلوبة.";
  inline static const std::string User_Registration_Provide_Fullname =
      "الرجاء إدخال اسم المستخدم كامل";
  inline static const std::string Invalid_User_Registration_Fullname_Entered =
      "الاسم الكامل الذي أدخلته غير صحيح، يرجى المحاولة مرة أخرى";
  inline static const std::string PasswordMisMatch = "كلمة المرور عدم تطابق";
  inline static const std::string Whole_Lessaon_Video_Not_Found = "لا يتوفر فيديو";
  // Same wording as Whole_Lessaon_Video_Not_Found; the two constants let the cases be reworded
  // separately.
  inline static const std::string Objective_Video_Not_Found = "لا يتوفر فيديو";
  inline static const std::string Provide_Valid_Video = "يرجى وضع فيديو بصيغة  MP4";
  // Tells the user that the new password has been used before and asks for another one.
  inline static const std::string NewOldPasswordShouldDiff =
      "تم استخدام كلمة المرور الجديدة مسبقاً. يرجى اختيار كلمة مرور أخرى";
  inline static const std::string ApplicationLogOutMessage = "الرجاء تأكيد رغبتك بالخروج؟";
  inline static const std::string UserEmailExists = " هذا البريد سبق استخدامه ";
  // First half of a pair: this one says the user registered earlier with a Facebook account, and
  // the second asks them to continue so that the account details are saved.
  inline static const std::string UserEmailExistsOnFacebookMessage1 =
      "لقد قمت بالتسجيل مسبقاً على زافيرو  باستخدام حساب الفيسبوك الخاص بك.";
  inline static const std::string UserEmailExistsOnFacebookMessage2 =
      "انقر على متابعة لحفظ معلومات حسابك وأصبح مستخدمًا افتراضيًا للتطبيق.";
  inline static const std::string AlmostDoneMessage = "لقد شارفت على الانتهاء";
  inline static const std::string AlmostDoneMessageDetail =
      "تم إرسال الرمز إلى بريدك الإلكتروني ، يرجى التحقق من بريدك الإلكتروني لإدخال الرمز";
  inline static const std::string VerificationSuccessfulDetail = "تم التحقق من حسابك";
  inline static const std::string InvalidPassword = "كلمة المرور غير صحيحة";
  // The short form for a wrong code; Invalid_Verification_Code says the same at more length and
  // asks the user to try again.
  inline static const std::string InvalidCode = "رمز غير صحيح";
  inline static const std::string InvalidLevel = "Invalid Level";
  inline static const std::string InvalidEmail = "بريد إلكتروني غير صحيح ";
  // Concerns the forgotten-password link only. The refusal to change a password from the profile
  // has its own text, SocialUsersNotAllowedToChangeProfilePasswordMessage.
  inline static const std::string SocialUserCannotUseForgotPassword =
      "لا يسمح لمستخدمي الشبكات الاجتماعية استخدام رابط نسيت كلمة المرور";
  inline static const std::string ExamAttemptInProgress = "إعادة محاولة الاختبار في تقدّم ";
  // The reason number here and in the next text is part of the fixed string, not filled in at run
  // time.
  inline static const std::string ErrorOccurMessage = "Error Occur (Reason 3)";
  inline static const std::string SQLExceptionMessage = "SQL Exception (Reason 5)";
  // English, unlike User_Registration_Provide_Email, which tells the user in Arabic that the
  // address is required.
  inline static const std::string EmailIsEmptyMessage = "email is empty";
  inline static const std::string SubjectNotIncluded =
      "أسئلة المادة المحددة غير متضمنة في الامتحان.";
  inline static const std::string ExamAlreadyUnlockedMessage = "الاختبار مفعّل سابقاً";
  // Equal to ExamAlreadyUnlockedMessage: both say the exam was activated earlier, so comparing
  // texts cannot tell an unlocked exam from a generated one.
  inline static const std::string ExamAlreadyGenereatedMessage = "الاختبار مفعّل سابقاً";
  // Equal to ExamAttemptInProgress, including the space at the end.
  inline static const std::string ExamAttemptInProgressMessage = "إعادة محاولة الاختبار في تقدّم ";
  inline static const std::string ExamCompletedMessage = "اكتمل الاختبار ";
  inline static const std::string EmptyParameters = "حقول فارغة ";
  // Asks whether to start the test of "this stage" without naming the stage, so the wording itself
  // is not tied to the end stage.
  inline static const std::string QudratEndStageConfirmationMessage =
      "هل تريد بدء اختبار هذه المرحلة؟";
  // Tells the user to begin at the starting point before setting off for the other worlds.
  inline static const std::string QudratStartStageNotCompleatedMessage =
      "عليك أن تبدأ من نقطة البداية قبل الانطلاق للعوالم الأخرى";
  inline static const std::string QudratStartStageCompleateMessage =
      " Start level exam available for once please play other levels. ";
  inline static const std::string InvalidLoginMessage = "معلومات تسجيل الدخول غير صحيحة ";
  inline static const std::string ExamModuleChooseMessage =
      "يرجى اختيار القدرات أو التحصيلي لتحصل على سؤال اليوم ";
  inline static const std::string SocialUsersNotAllowedToChangeProfilePasswordMessage =
      "لا يُسمح لمستخدمي الشبكات الاجتماعية بتغيير كلمة المرور";
  inline static const std::string Level_Attempt_not_available = "Level attempt not available.";
  // This text and the next end in a space, so a value appended directly is already set apart;
  // trimming them would join the two.
  inline static const std::string MyScore = "نتيجتي ";
  inline static const std::string TopScore = "أعلى نتيجة ";
  inline static const std::string Alert_Dialog_Heading = "تنبيه";
  inline static const std::string Error_Dialog_Heading = "خطأ";
  inline static const std::string Attempt_Heading_Text = "المحاولة";
  inline static const std::string Enter_Verification_Code = "يرجى إدخال رمز التحقق.";
  inline static const std::string Invalid_Verification_Code =
      "رمز التحقق الذي تم إدخاله غير صحيح، يرجى المحاولة مرة أخرى ";
  inline static const std::string StartExam_Line1_Text =
      "هذه المرحلة ستختبر قدراتك وتعطيك فكرة عن مستواك";
  // One sentence runs on through the Sub1, Sub2 and Sub3 texts, so a rewording or translation has
  // to treat the three together and keep their order.
  inline static const std::string StartExam_Line1_Sub1_Text =
      "ستحتوي هذه المرحلة على عينات من أسئلة القدرات بشقيها";
  inline static const std::string StartExam_Line1_Sub2_Text =
      " الكمي واللفظي، ومن خلال أدائك في هذا.";
  inline static const std::string StartExam_Line1_Sub3_Text =
      "الامتحان التجريبي سنوصي بما يجب عليك أن تنجزه في المراحل التالية";
  inline static const std::string StartExam_Review_Note_Text =
      "تستطيع استعراض النتائج في نهاية الاختبار";
  inline static const std::string Qudrat_Stage_Level_Description =
      " Please provide level description, this will display when user start level play ";
  inline static const std::string StartExam_Miniute_Title = "مدة هذه المرحلة";
  // A singular word, while the one for seconds is plural; both are fixed strings and do not change
  // their form with a count.
  inline static const std::string Minute_Heading = "دقيقة";
  inline static const std::string Second_Heading = "ثواني";
  // For a failure of unknown cause; a wrong current password has its own text, InvalidOldPassword,
  // which asks the user to enter it again.
  inline static const std::string PasswordNotChanged =
      "لا يمكن تغيير كلمة المرور بسبب خطأ غير معروف. يرجى المحاولة مرة آخرى";
  inline static const std::string InvalidOldPassword =
      "كلمة المرور المستخدمة غير صحيحة. يرجى إعادة إدخالها مرة أخرى للمتابعة.";
  // The first of three prompts, for the old password, the new one and the new one repeated.
  inline static const std::string EnterCurrentPassword = "الرجاء إدخال كلمة المرور القديمة";
  inline static const std::string EnterNewPassword = "الرجاء إدخال كلمة المرور الجديدة";
  inline static const std::string ReEnterNewPassword = "الرجاء إعادة إدخال كلمة المرور الجديدة";
  inline static const std::string ExamResultDateHeading = "تاريخ الإختبار";
  inline static const std::string FailedtoInitializetheFacebookSDK =
      "Failed to Initialize the Facebook SDK.";
  inline static const std::string GoogleLoginCancelMessage = "Login is canceled.";
  // Followed by the network's own reason.
  inline static const std::string SocialSignInRefusedMessage = "رفضت الشبكة تسجيل الدخول: ";
  // Followed by the authorization address.
  inline static const std::string BrowserNotOpenedMessage =
      "تعذّر فتح المتصفّح. افتح هذا العنوان في متصفّحك بنفسك ليكتمل تسجيل الدخول، أو اضغط إلغاء:";
  inline static const std::string Password_Changed_Successfully = "تم تعديل كلمة السر الخاصة بك !";
  inline static const std::string UserEmailExistsOnGoogleMessage1 =
      "لقد قمت  بالتسجيل مسبقاً على زافيرو  باستخدام حساب جوجل الخاص بك.";
  // Word for word the second Facebook text; only the first message of each pair names the network.
  inline static const std::string UserEmailExistsOnGoogleMessage2 =
      "انقر على متابعة لحفظ معلومات حسابك وأصبح مستخدمًا افتراضيًا للتطبيق.";
  inline static const std::string Qudrat_Start_Stage_Description =
      "إبدأ رحلتك في عالم القدرات بخوض عدد من المغامرات من خلال اجتياز المستوى الأول";
  // Introduces the quantitative world, as the next text does the verbal one; the texts before and
  // after these two cover the start and the end of the journey.
  inline static const std::string Qudrat_Kami_Description =
      "انطلق في مغامرتك في عالم الكمي والتي ستساعدك على اجتياز العديد من العقبات التي تواجهك";
  inline static const std::string Qudrat_Lafzi_Description =
      "ستحظى بمغامرة شيقة في عالم اللفظي من خلال اجتياز العديد من المستويات";
  inline static const std::string Qudrat_End_Stage_Description =
      "في نهاية رحلتك يمكنك معرفة مدى تحسّن مستواك من خلال اجتيازك لهذه المرحلة ";
  // The introduction shown once on the map after the module has been chosen.
  inline static const std::string Qudrat_Stage_Description =
      "مرحباً بك في رحلة القدرات: عالم الكمي وعالم اللفظي بانتظارك، فانطلق وتقدّم مرحلةً بعد مرحلة";
  // A session the server no longer accepts, on the sign-in screen.
  inline static const std::string SessionEndedMessage =
      "انتهت جلستك على هذا الجهاز. أدخل كلمة المرور لتتابع.";
  // The answered-question summary of an attempt longer than its list.
  inline static const std::string SummaryListCutMessage =
      "يعرض الملخص أول 500 سؤال من هذه المحاولة فقط، والأعداد تشمل كل الأسئلة.";
  // Shown instead of an exam whose questions this device could not store
  // (a full disk): an exam that keeps nothing is not started.
  inline static const std::string ExamNotStoredMessage =
      "تعذّر حفظ أسئلة الاختبار على هذا الجهاز فلم يبدأ الاختبار، أفرغ بعض المساحة ثم حاول مرة أخرى.";
  // Shown on the loading screen when the data file on this device was found
  // damaged and set aside for a fresh one.
  inline static const std::string DamagedDatabaseReplacedMessage =
      "وُجدت بيانات اللعبة على هذا الجهاز تالفة، فحُفظت نسخة منها جانبًا وبدأت اللعبة ببيانات جديدة.";
};

}  // namespace zaviro::core
